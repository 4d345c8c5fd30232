// The page of bounce.xml. The scene calls these handlers, and they drive the player back through
// its scripting methods: an impact recolours the ball in the scene, a click reads the ball's
// position and shows it in the status line.
var hits = 0;
var colours = ["1 0.2 0.2", "0.2 0.5 1", "0.2 0.9 0.3"];

function onHit(solid, event, partner) {
  hits++;
  // Applied to the scene at once; the document keeps the colour it was loaded with.
  player.VTUpdateNodeAttribute("ballShape", "color", colours[hits % colours.length]);
  console.log("hit " + hits + ": " + solid + " touched " + partner);
}

function onBallClick(solid, event, x, y) {
  window.status = solid + " clicked at " + x + "," + y + "; it is at " + player.VTGetAttribute(solid, "position");
}

function onTick(owner, event) {
  console.log("tick: " + hits + " hits so far, the ball is " + player.VTGetAttribute("ballShape", "color"));
}

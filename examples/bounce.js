// The page of examples/bounce.xml: the scene calls these handlers, and they drive the player
// back through its scripting methods.
var hits = 0;
var colours = ["1 0.2 0.2", "0.2 0.5 1", "0.2 0.9 0.3"];

function onHit(solid, event, partner) {
  hits++;
  player.VTSetAttribute("ballShape", "color", colours[hits % colours.length]);
  console.log("hit " + hits + ": " + solid + " touched " + partner);
}

function onBallClick(solid, event, x, y) {
  console.log("clicked " + solid + " at " + x + "," + y + "; it is at " + player.VTGetAttribute(solid, "position"));
}

function onTick(owner, event) {
  console.log("tick (" + hits + " hits so far)");
}

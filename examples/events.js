// The page of events.xml: each function receives the owner's id and the event's id, then what
// happened (the partner of a collision, the solid that came near, the mouse position).
function onClock(owner, event) {
  console.log("clock: " + event);
}

function onKey(owner, event) {
  console.log("space pressed");
}

function onBump(solid, event, partner) {
  console.log(solid + " bumped into " + partner);
}

function onClick(solid, event, x, y) {
  console.log("clicked " + solid + " at " + x + "," + y);
}

function onNear(owner, event, solid) {
  console.log(solid + " crossed the circle around " + owner);
}

// The page of tower.xml when the plug-in plays it: the scene's timer event calls this once.
function onTowerTimer(owner, event) {
  console.log("tower timer: " + owner + " " + event);
}

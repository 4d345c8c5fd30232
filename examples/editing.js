// The page of editing.xml: a click on the pedestal counts the visits in an ExtraParam and, the
// first time, puts a statue on it by creating, appending and building new elements.
function onPedestalClick(solid, event, x, y) {
  var visits = Number(player.VTGetExtraParam("pedestal", "visits")) + 1;
  player.VTSetExtraParam("pedestal", "visits", String(visits));
  console.log(player.VTGetExtraParam("pedestal", "label") + " (visit " + visits + ")");

  if (visits == 1) {
    // New elements live in the document only until they are appended and updated.
    player.VTCreateNode("Solid", "statue");
    player.VTSetAttribute("statue", "position", "0 0.5 0");
    player.VTSetAttribute("statue", "fixed", "1");
    player.VTAppendChild("editing", "statue");
    player.VTCreateNode("GeomCone", "statueShape");
    player.VTSetAttribute("statueShape", "length", "2");
    player.VTSetAttribute("statueShape", "radius", "0.6");
    player.VTAppendChild("statue", "statueShape");
    player.VTUpdateNode("statue");
  } else if (visits == 2) {
    // One attribute changes in the scene only; the document keeps its value.
    player.VTUpdateNodeAttribute("statueShape", "color", "1 0.8 0.1");
  } else {
    player.VTRemoveNode("statue");
  }
}

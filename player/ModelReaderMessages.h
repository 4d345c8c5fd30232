#pragma once

// The model reader's messages (a bad checksum, a file it could not read) are the user's: from now
// on they go to a message box without an owner window, like every other message box the player
// shows, so that the program hosting it sees them and may hold them back. Each component calls it
// when its library is loaded.
void player_show_model_reader_messages();

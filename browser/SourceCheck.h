#pragma once

#include <string>

// Whether the plug-in can show a source file, as the browser tells before it reports the page
// loaded: an ".xml" file must be a well-formed document whose root element is a Scene, a ".vtz"
// file a binary model that loads (the reader's reason when it does not), and nothing else is a
// scene: a scene or a model under another name is refused for its name. The plug-in stays silent
// about most of these, so without this check a failed source would look like an empty scene.
// Answers the empty text when the file can be shown, else the reason, naming the file by name
// (what the user or the page called it).
std::string browser_check_source(const std::string& path, const std::string& name);

// Whether the model reader loads a model file (gzip-compressed or not), read as the plug-in reads
// it but without the reader's message boxes: the plug-in shows those itself, and stays silent
// for files that are no model. The empty text when it loads, else the reader's reason, naming
// the file by name.
std::string browser_check_model(const std::string& path, const std::string& name);

// Whether the player reads the file as a model when an element asks for it: a ".vtz" file, or one
// whose data start with the model tag.
bool browser_is_model_file(const std::string& path);

// Whether a file that a scene element downloads can be used, as far as the browser can tell: a
// model (a ".vtz" file, or one whose data start with the model tag) must load; other files are
// not looked into. The empty text, or the reason naming the file by name.
std::string browser_check_download(const std::string& path, const std::string& name);

// Why the player could not use an image file that a scene element asked for (an environment map,
// a particle texture), found by reading it as the player does, at once after the player's own
// attempt so that the image budget is as the player found it: not a regular file or too large,
// empty, not a JPEG image, a JPEG image that does not decode, or one the image budget refuses.
// Names the file by name; the empty text when the image can be used after all.
std::string browser_check_image(const std::string& path, const std::string& name);

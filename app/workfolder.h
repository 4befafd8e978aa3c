// The folder Quelvo works in (writes its skin engine and skin into) when the menu starts it.
#pragma once

#include <string>

namespace quelvo::app {

// $XDG_DATA_HOME/quelvo when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/quelvo;
// empty when HOME is not an absolute path either.
std::string menuWorkFolder();

// Makes menuWorkFolder() (missing folders private to the user) and the current folder. On
// failure the current folder stays and `reason` says why.
bool enterMenuWorkFolder(std::string& reason);

}  // namespace quelvo::app

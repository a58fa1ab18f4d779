// tarrow-swap: started by the app when it installs an update, it outlives the app, waits for it
// to end, puts the new install folder in place of the old one in one step, and starts the app
// again. install.sh runs it without a pid to swap in the folder it installs.

#include "Update/FolderSwap.h"

int main(int argc, char** argv) { return FolderSwap::finishUpdate(argc, argv); }

// The lists of a ZevoTool run: in memory only, with the user's application log left alone.

#include "library/PublicDM.h"
#include "tool/ToolCommands.h"

void KeepListsInMemory() {
    TzvLibraryHooks hooks = TzvPublicDataModule::Hooks();
    hooks.OpenLog = [] {}; // the user's application log is Zevo's: no rotation by this run
    hooks.StartLoading = [] {};
    hooks.ListsLoaded = [] { return true; };
    hooks.Loading = [] { return false; };
    TzvPublicDataModule::SetHooks(std::move(hooks));
}

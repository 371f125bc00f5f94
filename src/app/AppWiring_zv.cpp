#include "app/AppWiring_zv.h"

#include "core/Errors_zv.h"
#include "core/MessageBox_zv.h"
#include "engine/CrossFader_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/FXItems_zv.h"
#include "engine/Player_zv.h"
#include "engine/StreamEngines_zv.h"
#include "library/PublicDM.h"
#include "tags/TagUtil_zv.h"
#include "tags/TrackTags_zv.h"

void WireLibraryAndTags() {
    RegisterTrackTagReaders();
    TzvLibraryHooks hooks = TzvPublicDataModule::Hooks();
    hooks.ReadTags = [](TzvTrackList* list, TzvTrack& track) { ReadTags(list, track); };
    TzvPublicDataModule::SetHooks(hooks);
}

void WireEngineAndPlayer() {
    RegisterStreamEngines();
    TzvPlayer::ConnectLibrary();
}

void CreateSoundObjects() {
    TzvCrossFader::Instance();
    TzvDSPItems::Instance();
    TzvFXItems::Instance();
}

void SaveLibrary() {
    try {
        if (auto* data = TzvPublicDataModule::Existing()) data->SaveModifiedLists();
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
    try {
        SaveWordLists();
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

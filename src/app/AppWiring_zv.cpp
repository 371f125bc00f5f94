/*
 * Registers tag readers, stream engines and the secret store, then fills the library's hook table
 * so the data module reads tags, starts playback and asks for the playing file through the player.
 * For an in-memory run it also empties log opening and loading, so the lists report loaded at
 * once. SaveLibrary saves lists, then word lists.
 */
#include "app/AppWiring_zv.h"

#include "core/Errors_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Secrets_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/StreamEngines_zv.h"
#include "library/PublicDM.h"
#include "library/TrackTags_zv.h"
#include "services/SecretStore_zv.h"
#include "tags/TagUtil_zv.h"

void WireProgram(TzvLibraryUse use) {
    RegisterTrackTagReaders();
    RegisterStreamEngines();
    SetSecretStore({&TzvSecretStore::Available, &TzvSecretStore::Read, &TzvSecretStore::Write});

    // Starts from the installed hooks, so any field not set below keeps its value.
    TzvLibraryHooks hooks = TzvPublicDataModule::Hooks();
    hooks.ReadTags = [](TzvTrackList* list, TzvTrack& track) { ReadTags(list, track); };
    hooks.Play = [](const TzvTrack& track) { TzvPlayer::Instance().PlayTrack(track); };
    hooks.PlayingFileName = [] { return TzvPlayingTrack::Instance().FileName(); };
    hooks.RefreshPlayingTrack = [](const TzvTrack& record) {
        TzvPlayingTrack::Instance().UpdateFromRecord(record);
    };
    // With these stubs nothing stored is loaded, and ListsLoaded is true without waiting.
    if (use == TzvLibraryUse::InMemory) {
        hooks.OpenLog = [] {};
        hooks.StartLoading = [] {};
        hooks.ListsLoaded = [] { return true; };
        hooks.Loading = [] { return false; };
    }
    TzvPublicDataModule::SetHooks(std::move(hooks));
}

void SaveLibrary() {
    try {
        if (auto* data = TzvPublicDataModule::Existing()) data->SaveModifiedLists();
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
    // A separate try, so the word lists are still saved when saving the lists threw.
    try {
        SaveWordLists();
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

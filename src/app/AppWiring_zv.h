#pragma once
// Connects the subsystems to each other at start-up: the hooks through which lower parts reach
// the parts built above them. Zevo and ZevoTool wire the same way, so both behave alike.
//
// Thread: main.

/// Installs the tag readers into the track record and the library's hooks (tag reading).
void WireLibraryAndTags();

/// Registers the stream engines behind the stream-format table (tag reading measures files
/// through them) and connects the library's playback hooks to the player.
void WireEngineAndPlayer();

/// Creates the cross-fader, the DSP chain and the effects, which attach to every channel the
/// engine creates (before the engine, so they see the first one).
void CreateSoundObjects();

/// Saves every modified list that has a file and the word lists; errors are shown, not thrown.
void SaveLibrary();

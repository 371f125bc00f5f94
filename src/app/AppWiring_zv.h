#pragma once
// Connects the subsystems to each other at start-up: the hooks through which lower parts reach
// the parts built above them. This is the one place that does it; Zevo, ZevoTool and every later
// program call WireProgram, so all of them measure, tag and play files alike.
//
// Thread: main.

/// What a program does with the user's library.
enum class TzvLibraryUse {
    /// The program owns the library (Zevo): the stored lists load, the log rotates and opens.
    Stored,
    /// A run beside the program (ZevoTool): the lists stay in memory, the stored ones are never
    /// loaded (so never overwritten), and the user's application log is left alone.
    InMemory,
};

/// Installs the tag readers into the track record and the library (tag reading), registers the
/// stream engines behind the stream-format table (tag reading measures files through them),
/// installs the desktop's secret store, and connects the library's playback hooks to the player
/// and the playing track. Call once, before the public data module or the engine is created.
void WireProgram(TzvLibraryUse use);

/// Saves every modified list that has a file and the word lists; errors are shown, not thrown.
void SaveLibrary();

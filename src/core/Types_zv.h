#pragma once
// Enumerations shared by several subsystems and persisted by name in the settings.

#include <QObject>

namespace zv {
Q_NAMESPACE

/// When a window item (tray icon, desk band) is visible.
enum TzvItemVisibility { ivAlways, ivMinimized, ivNever };
Q_ENUM_NS(TzvItemVisibility)

/// What Enter or a double click on a track does.
enum TzvDefaultAction { dacPlay, dacQueue };
Q_ENUM_NS(TzvDefaultAction)

/// How group rows of the grids are drawn.
enum TzvGroupRowStyle { grsStandard, grsOffice11 };
Q_ENUM_NS(TzvGroupRowStyle)

/// File types Zevo can be associated with. Members are bits so a set of them is a Q_FLAG.
enum TzvFileType {
    ftMP3 = 1 << 0,
    ftWMA = 1 << 1,
    ftWaveWavPack = 1 << 2,
    ftCD = 1 << 3,
    ftMonkey = 1 << 4,
    ftMusePack = 1 << 5,
    ftVorbisOptim = 1 << 6,
    ftAC3 = 1 << 7,
    ftTrueAudio = 1 << 8,
    ftFLAC = 1 << 9,
    ftALAC = 1 << 10,
    ftAIFF = 1 << 11,
    ftMPEG = 1 << 12,
    ftSpeex = 1 << 13,
    ftNetRadio = 1 << 14,
    ftMidi = 1 << 15,
    ftMods = 1 << 16,
};
Q_DECLARE_FLAGS(TzvFileTypes, TzvFileType)
Q_FLAG_NS(TzvFileTypes)

// The player's display settings, read by the player panel, the peak-level displays, the tray
// icon and the desk band.

/// What the player panel's analyzer shows.
enum TzvGraphicDisplay { gdNone, gdSpectrum, gdVUMeter };
Q_ENUM_NS(TzvGraphicDisplay)

/// Which time the player panel shows.
enum TzvTimeDisplay { tdTotalTime, tdPlayedTime, tdRemainingTime };
Q_ENUM_NS(TzvTimeDisplay)

enum TzvBarColor { bcDefault, bcBlueish, bcReddish, bcGreenish, bcBlue, bcRed, bcGreen };
Q_ENUM_NS(TzvBarColor)

enum TzvBarWidth { bwOne, bwTwo, bwThree };
Q_ENUM_NS(TzvBarWidth)

enum TzvBarSpace { bspNone, bspOne };
Q_ENUM_NS(TzvBarSpace)

enum TzvSpectrumMode { smDefault, smFire, smCeiling, smKitt, smDynaColor };
Q_ENUM_NS(TzvSpectrumMode)

enum TzvPeakHoldTime { phShort, phShorter, phNormal, phLonger, phLong };
Q_ENUM_NS(TzvPeakHoldTime)

enum TzvPeakFallOff { pfoFast, pfoHigher, pfoNormal, pfoLower, pfoSlow };
Q_ENUM_NS(TzvPeakFallOff)

enum TzvRefreshRate { rrFast, rrHigher, rrNormal, rrLower, rrSlow };
Q_ENUM_NS(TzvRefreshRate)

enum TzvLevelFallOff { lfoFast, lfoHigher, lfoNormal, lfoLower, lfoSlow };
Q_ENUM_NS(TzvLevelFallOff)

} // namespace zv

Q_DECLARE_OPERATORS_FOR_FLAGS(zv::TzvFileTypes)

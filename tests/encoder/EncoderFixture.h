#pragma once
// The fixture of the tests that run encoding jobs: the engine fixture (own home, WAV output),
// the program's wiring without the stored lists, temporary files in the test's "tmp" folder and
// the encoder's output in its "out" folder.

#include "../engine/EngineTestSupport.h"
#include "app/AppWiring_zv.h"
#include "encoder/Encoder_zv.h"
#include "engine/Engine_zv.h"

#include <QDir>
#include <gtest/gtest.h>

class EncoderFixture : public ::testing::Test, protected EngineFixture {
protected:
    void SetUp() override {
        QDir().mkpath(File(QStringLiteral("tmp")));
        qputenv("TMPDIR", File(QStringLiteral("tmp")).toLocal8Bit());
        WireProgram(TzvLibraryUse::InMemory);
        ASSERT_TRUE(TzvEngine::Instance().HasState(esReady));
        Encoder().SetOutputPath(File(QStringLiteral("out/")));
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    static TzvEncoder& Encoder() { return TzvEncoder::Instance(); }
};

// The VGA adapter's registers behind their ports, and the notes of the
// accesses it does not model.

#include <array>
#include <initializer_list>
#include <vector>

#include "tests/emu/emu_fixture.h"

namespace {

using VgaPortsTest = EmuTest;

TEST_F(VgaPortsTest, CrtcRegistersZeroToSevenAreWriteProtectedByBitSevenOfRegister11) {
    biosSetVideoMode(0x13);  // leaves 11h = 8Eh
    for (bool protect : {true, false}) {
        SCOPED_TRACE(protect ? "protected" : "unprotected");
        setCrtc(0x11, protect ? 0x8E : 0x0E);
        for (uint8_t index = 0; index <= 0x18; ++index) {
            if (index == 0x11) continue;
            const uint8_t before = crtcRegister(index);
            const uint8_t wanted = static_cast<uint8_t>(before ^ 0x5A);
            outByte(0x3D4, index);
            outByte(0x3D5, wanted);
            // Protected, 00h-07h keep their values, but for bit 4 of 07h
            // (bit 8 of the line compare), which a VGA lets through.
            uint8_t expected = wanted;
            if (protect && index <= 0x07)
                expected = index == 0x07 ? static_cast<uint8_t>(before ^ 0x10) : before;
            EXPECT_EQ(crtcRegister(index), expected) << "index " << int(index);
            EXPECT_EQ(inByte(0x3D4), index);
        }
    }
}

// Each access that the emulated PC takes without modelling it as a VGA would
// is noted right after it, in the log and in Machine::unmodelled.
TEST_F(VgaPortsTest, AccessesOutsideTheModelAreNoted) {
    using emu::Event;
    using emu::Unmodelled;
    struct Case {
        const char* what;
        std::function<void()> access;
        std::vector<Event> expected;  // the log of the access, its notes included
    };
    const std::vector<Case> cases = {
        {"Graphics Controller write (write mode 1)", [] { outWord(0x3CE, 0x0105); },
         {Event::outWord(0x3CE, 0x0105), Event::unmodelled(Unmodelled::GraphicsController, 0x3CE, 0x05),
          Event::unmodelled(Unmodelled::GraphicsController, 0x3CF, 0x01)}},
        {"Graphics Controller read", [] { inByte(0x3CF); },
         {Event::inByte(0x3CF, 0xFF), Event::unmodelled(Unmodelled::GraphicsController, 0x3CF, 0xFF)}},
        {"unknown port read", [] { inByte(0x3C6); },
         {Event::inByte(0x3C6, 0xFF), Event::unmodelled(Unmodelled::PortRead, 0x3C6, 0xFF)}},
        {"unknown port write", [] { outByte(0x3B4, 0x11); },
         {Event::outByte(0x3B4, 0x11), Event::unmodelled(Unmodelled::PortWrite, 0x3B4, 0x11)}},
        {"BIOS mode 12h", [] { biosSetVideoMode(0x12); },
         {Event::setVideoMode(0x12), Event::unmodelled(Unmodelled::VideoMode, 0, 0x12)}},
        {"protected write to bit 4 of CRTC 07h", [] { outWord(0x3D4, 0x0F07); },
         {Event::outWord(0x3D4, 0x0F07), Event::unmodelled(Unmodelled::LineCompare, 0x3D5, 0x0F)}},
        {"DAC data written after a read index", [] { outByte(0x3C7, 5); outByte(0x3C9, 1); },
         {Event::outByte(0x3C7, 5), Event::outByte(0x3C9, 1), Event::unmodelled(Unmodelled::DacDirection, 0x3C9, 1)}},
        {"DAC data read after a write index", [] { outByte(0x3C8, 5); inByte(0x3C9); },
         {Event::outByte(0x3C8, 5), Event::inByte(0x3C9, 0),
          Event::unmodelled(Unmodelled::DacDirection, 0x3C9, 0xFF)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::freshMachine();
        biosSetVideoMode(0x13);  // CRTC 11h protects 00h-07h, 07h = 1Fh
        m.logging = true;
        c.access();
        EXPECT_EQ(m.log, c.expected);
        std::vector<Event> notes;
        for (const Event& e : c.expected)
            if (e.op == emu::Op::Unmodelled) notes.push_back(e);
        EXPECT_EQ(m.unmodelled, notes);
        EXPECT_EQ(m.unmodelledCount, notes.size());
    }
    // The modelled neighbours of those accesses make no note.
    testsupport::freshMachine();
    biosSetVideoMode(0x13);
    outWord(0x3D4, 0x0E11);  // protection off
    outWord(0x3D4, 0x5A06);  // a formerly protected register
    outByte(0x3C8, 7);
    outByte(0x3C9, 1);
    outByte(0x3C7, 7);
    EXPECT_EQ(inByte(0x3C9), 1);
    inByte(0x3DA);
    biosSetVideoMode(0x03);
    testsupport::expectAllModelled(m);
}

TEST_F(VgaPortsTest, AttributeFlipFlopIsResetByInputStatusReadsAndModeSets) {
    biosSetVideoMode(0x13);
    // index, data: the data lands in the selected register
    outByte(0x3C0, 0x33);
    outByte(0x3C0, 0x04);
    EXPECT_EQ(m.attribute[0x13], 0x04);
    EXPECT_EQ(m.attributeIndex & 0x20, 0x20);

    // A stray index write leaves the flip-flop in its data state; the read of
    // 3DAh puts it back, so the next pair is taken as index and data again.
    outByte(0x3C0, 0x33);
    inByte(0x3DA);
    outByte(0x3C0, 0x33);
    outByte(0x3C0, 0x06);
    EXPECT_EQ(m.attribute[0x13], 0x06);

    // Without the read the second 33h is data for register 13h.
    outByte(0x3C0, 0x33);
    outByte(0x3C0, 0x33);
    outByte(0x3C0, 0x02);  // index 02h
    EXPECT_EQ(m.attribute[0x13], 0x33);
    EXPECT_FALSE(m.attributeIndexState);

    for (uint8_t mode : {uint8_t{0x13}, uint8_t{0x03}, uint8_t{0x0D}}) {
        inByte(0x3DA);
        outByte(0x3C0, 0x33);
        ASSERT_FALSE(m.attributeIndexState);
        biosSetVideoMode(mode);
        EXPECT_TRUE(m.attributeIndexState) << "mode " << int(mode);
    }
}

TEST_F(VgaPortsTest, DacCyclesRedGreenBlueThenTheNextEntryAndKeepsSixBits) {
    const std::array<uint8_t, 3> before = m.dac[253];
    outByte(0x3C8, 254);
    const std::array<uint8_t, 9> written{0x7F, 64, 66, 1, 0xC2, 63, 0xFF, 0x40, 0x15};
    for (uint8_t v : written) outByte(0x3C9, v);
    EXPECT_EQ(m.dac[254], (std::array<uint8_t, 3>{0x3F, 0, 2}));
    EXPECT_EQ(m.dac[255], (std::array<uint8_t, 3>{1, 2, 63}));
    EXPECT_EQ(m.dac[0], (std::array<uint8_t, 3>{0x3F, 0, 0x15}));  // wrapped 255 -> 0
    EXPECT_EQ(m.dac[253], before);
    EXPECT_EQ(inByte(0x3C8), 1);

    // A new write index starts again at red.
    outByte(0x3C9, 9);
    outByte(0x3C8, 10);
    outByte(0x3C9, 20);
    EXPECT_EQ(m.dac[1][0], 9);
    EXPECT_EQ(m.dac[10][0], 20);

    // 3C7h/3C9h read the table back in the same order.
    outByte(0x3C7, 255);
    std::vector<uint8_t> read;
    for (int i = 0; i < 6; ++i) read.push_back(inByte(0x3C9));
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 63, 0x3F, 0, 0x15}));
}

TEST_F(VgaPortsTest, PortWordWritesSendTheHighByteToTheNextPort) {
    outWord(0x3C4, 0x0A02);
    EXPECT_EQ(m.sequencerIndex, 0x02);
    EXPECT_EQ(m.sequencer[0x02], 0x0A);
    outWord(0x3C8, 0x2A07);  // index 7, red 2Ah
    EXPECT_EQ(m.dac[7][0], 0x2A);
    outByte(0x3C2, 0xE3);
    EXPECT_EQ(inByte(0x3CC), 0xE3);
    outByte(0x3C4, 0x04);
    outByte(0x3C5, 0x06);
    EXPECT_EQ(inByte(0x3C5), 0x06);
}

}  // namespace

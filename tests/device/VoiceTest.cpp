// Voice control: the frequency table, addresses, start and halt, ramps and pan, as port traces.
#include "CardRig.h"
#include "TraceText.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

using Lines = std::vector<std::string>;

// An open device with voice 2 selected and interrupts off, as a caller of these operations has.
class Voice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(rig.device().open(4, 0), SND_OK);
        saved = rig.interrupts().saveAndDisable();
        rig.device().selectVoice(2);
        rig.trace().clear();
    }
    void TearDown() override { rig.interrupts().restore(saved); }
    std::vector<RegisterWrite> writes() { return registerWrites(rig.trace().take(), 2); }

    CardRig rig;
    uint32_t saved = 0;
};

TEST(FrequencyTable, ValuesForVoiceCounts) {
    struct Row {
        int voices;
        uint16_t values[7];
    };
    const int periods[7] = {54, 113, 214, 428, 856, 1712, 1814};
    const Row rows[] = {{14, {1526, 728, 384, 192, 96, 48, 46}},
                        {16, {1744, 832, 440, 220, 110, 54, 52}},
                        {28, {3050, 1458, 770, 384, 192, 96, 90}},
                        {31, {3378, 1614, 852, 426, 214, 106, 100}}};
    CardRig rig;
    for (const Row& row : rows) {
        rig.device().voiceCount = row.voices;
        rig.device().buildFrequencyTable();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(rig.device().freqTable[size_t(periods[i])], row.values[i])
                << row.voices << " voices, period " << periods[i];
        for (int p = 0; p < 54; ++p)
            EXPECT_EQ(rig.device().freqTable[size_t(p)], 0) << p;
    }
    EXPECT_EQ(rig.trace().size(), 0u); // all arithmetic, no card access
}

TEST_F(Voice, SetFrequencyKeepsThePeriodInsideTheTable) {
    GusDevice& device = rig.device();
    device.setFrequency(428);
    device.setFrequency(5000);
    device.setFrequency(-7);
    EXPECT_EQ(describe(writes()), (Lines{"v2 r01=00C0", "v2 r01=002E", "v2 r01=0000"}));
}

TEST(Address16, KeepsTheBankAndHalvesTheOffset) {
    EXPECT_EQ(GusDevice::address16(0x40001), 0x40000u);
    EXPECT_EQ(GusDevice::address16(0x7FFFF), 0x5FFFFu);
    EXPECT_EQ(GusDevice::address16(0xC1234), 0xC091Au);
    for (uint32_t n = 0; n < 0x20000; n += 0x1111)
        EXPECT_EQ(GusDevice::address16(0x40000 + 2 * n), 0x40000 + n) << n;
}

TEST_F(Voice, SetVoiceAddressesWritesCurrentStartAndEnd) {
    GusDevice& device = rig.device();
    EXPECT_EQ(device.setVoiceAddresses(0x1000, 0x1000, 0x1800, 8), 8);
    EXPECT_EQ(describe(writes()), (Lines{"v2 r0B=0000", "v2 r0A=0020", "v2 r02=0020", "v2 r03=0000",
                                         "v2 r04=0030", "v2 r05=0000"}));
    // A start above the end is exchanged and the voice runs downwards.
    EXPECT_EQ(device.setVoiceAddresses(0x1000, 0x1800, 0x1000, 8), 0x48);
    EXPECT_EQ(describe(writes()), (Lines{"v2 r0B=0000", "v2 r0A=0020", "v2 r02=0020", "v2 r03=0000",
                                         "v2 r04=0030", "v2 r05=0000"}));
    // 16-bit data: all three addresses in their word form.
    EXPECT_EQ(device.setVoiceAddresses(0x40003, 0x40002, 0x40802, SAMPLE_16BIT | 8),
              SAMPLE_16BIT | 8);
    EXPECT_EQ(describe(writes()), (Lines{"v2 r0B=0200", "v2 r0A=0800", "v2 r02=0800", "v2 r03=0200",
                                         "v2 r04=0808", "v2 r05=0200"}));
    // Unlooped, the end moves onto the last of the zeros behind the data: 8 bytes, or 16 words
    // of 16-bit data.
    device.setVoiceAddresses(0x1000, 0x1000, 0x1800, 0);
    EXPECT_EQ(describe(writes()).at(5), "v2 r05=0E00"); // 0x1807
    device.setVoiceAddresses(0x40002, 0x40002, 0x40802, SAMPLE_16BIT);
    EXPECT_EQ(describe(writes()).at(5), "v2 r05=2000"); // word 0x20410, byte 0x40820
}

TEST_F(Voice, StartVoiceClearsTheHaltBitsAndWritesTwice) {
    rig.device().startVoice(0x4F);
    EXPECT_EQ(describe(rig.trace().take()),
              (Lines{"out8 0x323 0x00", "out8 0x325 0x4C", "in8 0x327", "in8 0x327", "in8 0x327",
                     "in8 0x327", "in8 0x327", "in8 0x327", "in8 0x327", "out8 0x325 0x4C"}));
}

TEST_F(Voice, HaltSetsTheHaltBitsOfWhatTheVoiceHas) {
    GusDevice& device = rig.device();
    device.gf1Write8(0x00, 0x08); // looping, running
    device.gf1Write8(0x0D, 0x20); // ramp with interrupt, running
    rig.trace().clear();
    device.haltVoice();
    device.haltRamp();
    EXPECT_EQ(describe(writes()), (Lines{"v2 r00=0B", "v2 r00=0B", "v2 r0D=23", "v2 r0D=23"}));
}

// The ramp runs between the present volume and the table value, never above 0xFC00.
TEST_F(Voice, RampUpFromSilence) {
    GusDevice& device = rig.device();
    device.gf1Write16(0x09, 0);
    rig.trace().clear();
    device.rampVolume(64, 0);
    auto all = registerWrites(rig.trace().accesses(), 2);
    Lines ramp = describe(std::vector<RegisterWrite>(all.begin() + 2, all.end()));
    EXPECT_EQ(ramp, (Lines{"v2 r07=00", "v2 r08=FC", "v2 r09=0000", "v2 r0D=00", "v2 r0D=00"}));
    // It starts by halting the ramp and reading the present volume.
    Lines lines = describe(rig.trace().take());
    EXPECT_EQ(lines[0], "out8 0x323 0x8D");
    EXPECT_EQ(lines[1], "in8 0x325");
    EXPECT_EQ(lines[12], "out8 0x323 0x89");
    EXPECT_EQ(lines[13], "in16 0x324");
}

TEST_F(Voice, RampDownWithInterrupt) {
    GusDevice& device = rig.device();
    device.gf1Write16(0x09, 0xF000);
    rig.trace().clear();
    device.rampVolume(0, 0x20);
    auto all = writes();
    EXPECT_EQ(describe(std::vector<RegisterWrite>(all.begin() + 2, all.end())),
              (Lines{"v2 r07=4E", "v2 r08=F0", "v2 r09=F000", "v2 r0D=60", "v2 r0D=60"}));
}

TEST_F(Voice, RampToThePresentVolumeStartsNone) {
    GusDevice& device = rig.device();
    device.gf1Write16(0x09, GusDevice::volumeTable[33]); // the card keeps 12 bits of volume
    rig.trace().clear();
    device.rampVolume(33, 0);
    auto all = writes();
    EXPECT_EQ(describe(all), (Lines{"v2 r0D=03", "v2 r0D=03"})); // the halt only
}

TEST_F(Voice, RampIndexAbove64IsTakenAs64) {
    GusDevice& device = rig.device();
    device.gf1Write16(0x09, 0x8000);
    rig.trace().clear();
    device.rampVolume(200, 0);
    auto all = writes();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(describe(all[2]), "v2 r07=80");
    EXPECT_EQ(describe(all[3]), "v2 r08=FC");
}

TEST_F(Voice, SetPanWritesThePanRegister) {
    rig.device().setPan(15);
    EXPECT_EQ(describe(writes()), Lines{"v2 r0C=0F"});
}

TEST(VolumeTable, EndsAndSteps) {
    EXPECT_EQ(GusDevice::volumeTable[0], 0x4E20);
    EXPECT_EQ(GusDevice::volumeTable[1], 0xB000);
    EXPECT_EQ(GusDevice::volumeTable[24], 0xE638);
    EXPECT_EQ(GusDevice::volumeTable[32], 0xEE38);
    EXPECT_EQ(GusDevice::volumeTable[33], 0xF080);
    EXPECT_EQ(GusDevice::volumeTable[64], 0xFFF0);
    for (size_t i = 1; i < 65; ++i)
        EXPECT_GT(GusDevice::volumeTable[i], GusDevice::volumeTable[i - 1]) << i;
}

} // namespace
} // namespace gf1::test

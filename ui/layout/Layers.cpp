/*
 * Holds the skin's image layers. Each layer has a resource name in layerNames and, at the same
 * index in layerRects, the area in design pixels where that image is drawn. Each state of a key
 * (Down, Latched, OnDown) is its own layer. keyImages lists the keyboard's pressed-key images by
 * note with their areas and a flag that is 0 for the 82-high white keys and 1 for the 52-high
 * black keys.
 */
#include "ui/layout/Layers.h"

namespace sv::ui::layout
{
// Order is the contract: the name at index k belongs with layerRects[k], which the numbered
// comments there repeat. A layer is therefore added, removed or moved in both arrays at once, or
// every later image would be drawn in another layer's place.
const std::array<const char*, layerCount> layerNames {
    "plate_png",
    "pointerSmall_png",
    "pointerBig_png",
    "ticksSmall_png",
    "ticksBig_png",
    "rowMod_png",
    "rowFx_png",
    "save_png",
    "load_png",
    "menu_png",
    "presetPrev_png",
    "presetNext_png",
    "muteDown_png",
    "muteLatched_png",
    "sizeLatched0_png",
    "sizeDown0_png",
    "sizeLatched1_png",
    "sizeDown1_png",
    "sizeLatched2_png",
    "sizeDown2_png",
    "sizeLatched3_png",
    "sizeDown3_png",
    "pageLatched0_png",
    "pageDown0_png",
    "pageLatched1_png",
    "pageDown1_png",
    "pageLatched2_png",
    "pageDown2_png",
    "eject_png",
    "notePrev_png",
    "noteNext_png",
    "go_png",
    "aud0_png",
    "aud1_png",
    "aud2_png",
    "qLatched0_png",
    "qDown0_png",
    "qLatched1_png",
    "qDown1_png",
    "qLatched2_png",
    "qDown2_png",
    "voiceLatched0_png",
    "voiceDown0_png",
    "voiceLatched1_png",
    "voiceDown1_png",
    "voiceLatched2_png",
    "voiceDown2_png",
    "voiceLatched3_png",
    "voiceDown3_png",
    "coarsePrev_png",
    "coarseNext_png",
    "syncDown_png",
    "syncLatched_png",
    "subOctLatched0_png",
    "subOctDown0_png",
    "subOctLatched1_png",
    "subOctDown1_png",
    "subShLatched0_png",
    "subShDown0_png",
    "subShLatched1_png",
    "subShDown1_png",
    "subShLatched2_png",
    "subShDown2_png",
    "filterLatched0_png",
    "filterDown0_png",
    "filterLatched1_png",
    "filterDown1_png",
    "filterLatched2_png",
    "filterDown2_png",
    "filterLatched3_png",
    "filterDown3_png",
    "lfoSelLatched0_png",
    "lfoSelDown0_png",
    "lfoSelLatched1_png",
    "lfoSelDown1_png",
    "lfoShLatched0_png",
    "lfoShDown0_png",
    "lfoShLatched1_png",
    "lfoShDown1_png",
    "lfoShLatched2_png",
    "lfoShDown2_png",
    "lfoShLatched3_png",
    "lfoShDown3_png",
    "lfoShLatched4_png",
    "lfoShDown4_png",
    "playLatched0_png",
    "playDown0_png",
    "playLatched1_png",
    "playDown1_png",
    "playLatched2_png",
    "playDown2_png",
    "lockClosed0_png",
    "lockClosed1_png",
    "lockClosed2_png",
    "lockClosed3_png",
    "lockClosed4_png",
    "lockClosed5_png",
    "lockClosed6_png",
    "sizeOnDown0_png",
    "sizeOnDown1_png",
    "sizeOnDown2_png",
    "sizeOnDown3_png",
    "pageOnDown0_png",
    "pageOnDown1_png",
    "pageOnDown2_png",
    "muteOnDown_png",
    "syncOnDown_png",
    "goLatched_png",
    "goOnDown_png",
    "subOctOnDown0_png",
    "lfoSelOnDown0_png",
    "subOctOnDown1_png",
    "lfoSelOnDown1_png",
    "subShOnDown0_png",
    "subShOnDown1_png",
    "subShOnDown2_png",
    "lampJade0_png",
    "lampAmber0_png",
    "lampJade1_png",
    "lampAmber1_png",
    "lampJade2_png",
    "lampAmber2_png",
    "lampJade3_png",
    "lampAmber3_png",
    "lampJade5_png",
    "lampAmber5_png"
};

// A key's Down, Latched and OnDown layers share its x and width; each reaches a few pixels past the
// key face so that glows and shadows fit inside the image.
const std::array<juce::Rectangle<float>, layerCount> layerRects { {
    { 0, 0, 1597, 1103 }, // 0 plate
    { 80.5f, 639, 37, 37 }, // 1 pointerSmall
    { 835, 637, 51, 51 }, // 2 pointerBig
    { 66.5f, 625, 65, 65 }, // 3 ticksSmall
    { 821, 623, 79, 79 }, // 4 ticksBig
    { 27, 501, 1543, 389 }, // 5 rowMod
    { 27, 501, 1543, 389 }, // 6 rowFx
    { 994, 19, 91, 78 }, // 7 save
    { 1078, 19, 91, 78 }, // 8 load
    { 1162, 19, 91, 78 }, // 9 menu
    { 605, 26, 56, 62 }, // 10 presetPrev
    { 929, 26, 56, 62 }, // 11 presetNext
    { 1247, 20, 88, 74 }, // 12 muteDown
    { 1247, 20, 88, 74 }, // 13 muteLatched
    { 1330.5f, 24, 62.5f, 62.5f }, // 14 sizeLatched0
    { 1330.5f, 23, 62.5f, 56 }, // 15 sizeDown0
    { 1386.5f, 24, 62.5f, 62.5f }, // 16 sizeLatched1
    { 1386.5f, 23, 62.5f, 56 }, // 17 sizeDown1
    { 1442.5f, 24, 62.5f, 62.5f }, // 18 sizeLatched2
    { 1442.5f, 23, 62.5f, 56 }, // 19 sizeDown2
    { 1498.5f, 24, 62.5f, 62.5f }, // 20 sizeLatched3
    { 1498.5f, 23, 62.5f, 56 }, // 21 sizeDown3
    { 262, 20, 101, 74 }, // 22 pageLatched0
    { 262, 20, 101, 74 }, // 23 pageDown0
    { 359, 20, 101, 74 }, // 24 pageLatched1
    { 359, 20, 101, 74 }, // 25 pageDown1
    { 456, 20, 101, 74 }, // 26 pageLatched2
    { 456, 20, 101, 74 }, // 27 pageDown2
    { 1511, 160, 46, 38 }, // 28 eject
    { 991, 194, 42, 40 }, // 29 notePrev
    { 1197, 194, 42, 40 }, // 30 noteNext
    { 991, 290, 266, 52 }, // 31 go
    { 1239, 194, 110, 40 }, // 32 aud0
    { 1343, 194, 110, 40 }, // 33 aud1
    { 1447, 194, 110, 40 }, // 34 aud2
    { 1253, 296, 105.5f, 40 }, // 35 qLatched0
    { 1253, 296, 105.5f, 40 }, // 36 qDown0
    { 1352, 296, 106, 40 }, // 37 qLatched1
    { 1352, 296, 106, 40 }, // 38 qDown1
    { 1451.5f, 296, 105.5f, 40 }, // 39 qLatched2
    { 1451.5f, 296, 105.5f, 40 }, // 40 qDown2
    { 102, 837, 48, 40 }, // 41 voiceLatched0
    { 102, 837, 48, 40 }, // 42 voiceDown0
    { 142.5f, 837, 48, 40 }, // 43 voiceLatched1
    { 142.5f, 837, 48, 40 }, // 44 voiceDown1
    { 183.5f, 837, 48, 40 }, // 45 voiceLatched2
    { 183.5f, 837, 48, 40 }, // 46 voiceDown2
    { 224, 837, 48, 40 }, // 47 voiceLatched3
    { 224, 837, 48, 40 }, // 48 voiceDown3
    { 299, 837, 42, 40 }, // 49 coarsePrev
    { 413, 837, 42, 40 }, // 50 coarseNext
    { 451, 837, 80, 40 }, // 51 syncDown
    { 451, 837, 80, 40 }, // 52 syncLatched
    { 558, 692, 106.5f, 40 }, // 53 subOctLatched0
    { 558, 692, 106.5f, 40 }, // 54 subOctDown0
    { 657.5f, 692, 106.5f, 40 }, // 55 subOctLatched1
    { 657.5f, 692, 106.5f, 40 }, // 56 subOctDown1
    { 558, 725, 73.5f, 40 }, // 57 subShLatched0
    { 558, 725, 73.5f, 40 }, // 58 subShDown0
    { 624, 725, 74, 40 }, // 59 subShLatched1
    { 624, 725, 74, 40 }, // 60 subShDown1
    { 690.5f, 725, 73.5f, 40 }, // 61 subShLatched2
    { 690.5f, 725, 73.5f, 40 }, // 62 subShDown2
    { 791, 553, 74, 40 }, // 63 filterLatched0
    { 791, 553, 74, 40 }, // 64 filterDown0
    { 857.5f, 553, 74, 40 }, // 65 filterLatched1
    { 857.5f, 553, 74, 40 }, // 66 filterDown1
    { 924.5f, 553, 74, 40 }, // 67 filterLatched2
    { 924.5f, 553, 74, 40 }, // 68 filterDown2
    { 991, 553, 74, 40 }, // 69 filterLatched3
    { 991, 553, 74, 40 }, // 70 filterDown3
    { 1338, 553, 113, 80 }, // 71 lfoSelLatched0
    { 1338, 553, 113, 80 }, // 72 lfoSelDown0
    { 1445, 553, 119.5f, 80 }, // 73 lfoSelLatched1
    { 1445, 553, 119.5f, 80 }, // 74 lfoSelDown1
    { 1338, 589, 49.5f, 40 }, // 75 lfoShLatched0
    { 1338, 589, 49.5f, 40 }, // 76 lfoShDown0
    { 1380, 589, 50, 40 }, // 77 lfoShLatched1
    { 1380, 589, 50, 40 }, // 78 lfoShDown1
    { 1422.5f, 589, 50, 40 }, // 79 lfoShLatched2
    { 1422.5f, 589, 50, 40 }, // 80 lfoShDown2
    { 1465, 589, 50, 40 }, // 81 lfoShLatched3
    { 1465, 589, 50, 40 }, // 82 lfoShDown3
    { 1507.5f, 589, 49.5f, 40 }, // 83 lfoShLatched4
    { 1507.5f, 589, 49.5f, 40 }, // 84 lfoShDown4
    { 1191, 925, 66, 40 }, // 85 playLatched0
    { 1191, 925, 66, 40 }, // 86 playDown0
    { 1250, 925, 66, 40 }, // 87 playLatched1
    { 1250, 925, 66, 40 }, // 88 playDown1
    { 1309, 925, 66, 40 }, // 89 playLatched2
    { 1309, 925, 66, 40 }, // 90 playDown2
    { 239, 518, 30, 30 }, // 91 lockClosed0
    { 733, 518, 28, 30 }, // 92 lockClosed1
    { 709, 518, 30, 30 }, // 93 lockClosed2
    { 498, 518, 30, 30 }, // 94 lockClosed3
    { 1032, 518, 30, 30 }, // 95 lockClosed4
    { 1278, 518, 30, 30 }, // 96 lockClosed5
    { 1524, 518, 30, 30 }, // 97 lockClosed6
    { 1330.5f, 23, 62.5f, 63.5f }, // 98 sizeOnDown0
    { 1386.5f, 23, 62.5f, 63.5f }, // 99 sizeOnDown1
    { 1442.5f, 23, 62.5f, 63.5f }, // 100 sizeOnDown2
    { 1498.5f, 23, 62.5f, 63.5f }, // 101 sizeOnDown3
    { 262, 20, 101, 74 }, // 102 pageOnDown0
    { 359, 20, 101, 74 }, // 103 pageOnDown1
    { 456, 20, 101, 74 }, // 104 pageOnDown2
    { 1247, 20, 88, 74 }, // 105 muteOnDown
    { 451, 837, 80, 40 }, // 106 syncOnDown
    { 991, 290, 266, 52 }, // 107 goLatched
    { 991, 290, 266, 52 }, // 108 goOnDown
    { 558, 692, 106.5f, 40 }, // 109 subOctOnDown0
    { 1338, 553, 113, 80 }, // 110 lfoSelOnDown0
    { 657.5f, 692, 106.5f, 40 }, // 111 subOctOnDown1
    { 1445, 553, 119.5f, 80 }, // 112 lfoSelOnDown1
    { 558, 725, 73.5f, 40 }, // 113 subShOnDown0
    { 624, 725, 74, 40 }, // 114 subShOnDown1
    { 690.5f, 725, 73.5f, 40 }, // 115 subShOnDown2
    { 219, 522, 22, 22 }, // 116 lampJade0
    { 219, 522, 22, 22 }, // 117 lampAmber0
    { 478, 522, 22, 22 }, // 118 lampJade1
    { 478, 522, 22, 22 }, // 119 lampAmber1
    { 689, 522, 22, 22 }, // 120 lampJade2
    { 689, 522, 22, 22 }, // 121 lampAmber2
    { 1012, 522, 22, 22 }, // 122 lampJade3
    { 1012, 522, 22, 22 }, // 123 lampAmber3
    { 1504, 522, 22, 22 }, // 124 lampJade5
    { 1504, 522, 22, 22 }, // 125 lampAmber5
} };

// White keys are 82 high from y 901, black keys 52 high; neighbouring images overlap by at most half
// a pixel, and black keys lie over the white keys' upper parts.
const std::array<KeyImage, keyImageCount> keyImages { {
    { "pianoDown12_png", { 38, 901, 22.5f, 82 }, 0 },
    { "pianoDown13_png", { 53.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown14_png", { 60, 901, 22.5f, 82 }, 0 },
    { "pianoDown15_png", { 75.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown16_png", { 82, 901, 22.5f, 82 }, 0 },
    { "pianoDown17_png", { 104, 901, 22.5f, 82 }, 0 },
    { "pianoDown18_png", { 119.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown19_png", { 126, 901, 22.5f, 82 }, 0 },
    { "pianoDown20_png", { 141.5f, 901, 14, 52 }, 1 },
    { "pianoDown21_png", { 148.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown22_png", { 164, 901, 13.5f, 52 }, 1 },
    { "pianoDown23_png", { 170.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown24_png", { 192.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown25_png", { 208, 901, 13.5f, 52 }, 1 },
    { "pianoDown26_png", { 214.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown27_png", { 230, 901, 13.5f, 52 }, 1 },
    { "pianoDown28_png", { 236.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown29_png", { 259, 901, 22, 82 }, 0 },
    { "pianoDown30_png", { 274, 901, 14, 52 }, 1 },
    { "pianoDown31_png", { 281, 901, 22.5f, 82 }, 0 },
    { "pianoDown32_png", { 296.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown33_png", { 303, 901, 22.5f, 82 }, 0 },
    { "pianoDown34_png", { 318.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown35_png", { 325, 901, 22.5f, 82 }, 0 },
    { "pianoDown36_png", { 347, 901, 22.5f, 82 }, 0 },
    { "pianoDown37_png", { 362.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown38_png", { 369, 901, 22.5f, 82 }, 0 },
    { "pianoDown39_png", { 384.5f, 901, 14, 52 }, 1 },
    { "pianoDown40_png", { 391.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown41_png", { 413.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown42_png", { 429, 901, 13.5f, 52 }, 1 },
    { "pianoDown43_png", { 435.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown44_png", { 451, 901, 13.5f, 52 }, 1 },
    { "pianoDown45_png", { 457.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown46_png", { 473, 901, 13.5f, 52 }, 1 },
    { "pianoDown47_png", { 479.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown48_png", { 502, 901, 22.5f, 82 }, 0 },
    { "pianoDown49_png", { 517.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown50_png", { 524, 901, 22.5f, 82 }, 0 },
    { "pianoDown51_png", { 539.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown52_png", { 546, 901, 22.5f, 82 }, 0 },
    { "pianoDown53_png", { 568, 901, 22.5f, 82 }, 0 },
    { "pianoDown54_png", { 583.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown55_png", { 590, 901, 22.5f, 82 }, 0 },
    { "pianoDown56_png", { 605.5f, 901, 14, 52 }, 1 },
    { "pianoDown57_png", { 612.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown58_png", { 628, 901, 13.5f, 52 }, 1 },
    { "pianoDown59_png", { 634.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown60_png", { 656.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown61_png", { 672, 901, 13.5f, 52 }, 1 },
    { "pianoDown62_png", { 678.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown63_png", { 694, 901, 13.5f, 52 }, 1 },
    { "pianoDown64_png", { 700.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown65_png", { 723, 901, 22, 82 }, 0 },
    { "pianoDown66_png", { 738, 901, 14, 52 }, 1 },
    { "pianoDown67_png", { 745, 901, 22.5f, 82 }, 0 },
    { "pianoDown68_png", { 760.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown69_png", { 767, 901, 22.5f, 82 }, 0 },
    { "pianoDown70_png", { 782.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown71_png", { 789, 901, 22.5f, 82 }, 0 },
    { "pianoDown72_png", { 811, 901, 22.5f, 82 }, 0 },
    { "pianoDown73_png", { 826.5f, 901, 13.5f, 52 }, 1 },
    { "pianoDown74_png", { 833, 901, 22.5f, 82 }, 0 },
    { "pianoDown75_png", { 848.5f, 901, 14, 52 }, 1 },
    { "pianoDown76_png", { 855.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown77_png", { 877.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown78_png", { 893, 901, 13.5f, 52 }, 1 },
    { "pianoDown79_png", { 899.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown80_png", { 915, 901, 13.5f, 52 }, 1 },
    { "pianoDown81_png", { 921.5f, 901, 22.5f, 82 }, 0 },
    { "pianoDown82_png", { 937, 901, 13.5f, 52 }, 1 },
    { "pianoDown83_png", { 943.5f, 901, 22.5f, 82 }, 0 },
} };
} // namespace sv::ui::layout

// The loaders' conversions in the 8-bit builds, against the 16-bit builds'
// wide copies (and 16-bit texels) of the same kit pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/stream/resident.h"
#include "render/image/widetex.h"
#include "render/index8/remap.h"
#include "render/model/model.h"
#include "tests/support/exact_palette.h"
#include "tests/support/model_fixture.h"

namespace {

constexpr int BUILD_640_16 = 0;
constexpr int BUILD_640_8 = 2;
constexpr int MATERIAL_WINDOWS = 3;  // an 8-bit cel with its palette
constexpr int MATERIAL_LOD = 4;      // 16-bit cels

std::vector<uint16_t> wide_texels(const void* pixels) {
    WideTexture wide;
    if (!widetex_find(pixels, &wide)) return {};
    return {wide.texels, wide.texels + wide.count};
}

// 16-bit texels are drawn where they lie (at any address).
std::vector<uint16_t> texels_in_place(const void* pixels, size_t count) {
    std::vector<uint16_t> out(count);
    std::memcpy(out.data(), pixels, count * sizeof(uint16_t));
    return out;
}

// Each test starts in the 16-bit build and moves to the 8-bit one itself.
class LoadConvert : public ::testing::Test {
protected:
    void SetUp() override { model_world_reset(BUILD_640_16); }
    void TearDown() override { model_world_teardown(); }
};

TEST_F(LoadConvert, ModelTexelsBecomeTheIndicesOfTheirColours) {
    const ModelHeader* m16 = load_model(read_kit_model("showcase"));
    ASSERT_NE(m16, &MODEL_EMPTY);
    const std::vector<uint16_t> windows = wide_texels(m16->materials[MATERIAL_WINDOWS].cel->pixels);
    const std::vector<uint16_t> lod = texels_in_place(m16->materials[MATERIAL_LOD].cels[0]->pixels, 16 * 16);
    ASSERT_EQ(windows.size(), 32u * 32u);
    ASSERT_EQ(lod.size(), 16u * 16u);
    resident_list_free_all();

    exact_palette_install();
    model_world_reset(BUILD_640_8);
    const ModelHeader* m8 = load_model(read_kit_model("showcase"));
    ASSERT_NE(m8, &MODEL_EMPTY);
    EXPECT_EQ(widetex_slots_used(), 0);
    const auto* windows8 = static_cast<const uint8_t*>(m8->materials[MATERIAL_WINDOWS].cel->pixels);
    const auto* lod8 = static_cast<const uint8_t*>(m8->materials[MATERIAL_LOD].cels[0]->pixels);
    for (size_t i = 0; i < windows.size(); ++i) ASSERT_EQ(windows8[i], palette_index(windows[i])) << i;
    for (size_t i = 0; i < lod.size(); ++i) ASSERT_EQ(lod8[i], palette_index(lod[i])) << i;
}

TEST_F(LoadConvert, AModelCelWithoutItsPaletteIsNotDrawn) {
    exact_palette_install();
    model_world_reset(BUILD_640_8);
    std::vector<PayloadItem3d> items = payload_items(read_kit_model("showcase"));
    int palettes = 0;
    for (PayloadItem3d& item : items) {
        if (item.tag == chunk_tag("3DPL")) {
            item.body.resize(4);  // the skipped word alone: no entries
            ++palettes;
        }
    }
    ASSERT_GT(palettes, 0);
    const ModelHeader* m = load_model(payload_bytes(items));
    ASSERT_NE(m, &MODEL_EMPTY);
    EXPECT_EQ(m->materials[MATERIAL_WINDOWS].cel->pixel_bytes, 0u);
    EXPECT_GT(m->materials[MATERIAL_LOD].cels[0]->pixel_bytes, 0u) << "16-bit cels need no palette";
}

}  // namespace

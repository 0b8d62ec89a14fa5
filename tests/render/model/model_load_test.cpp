// The "Cobj" loader: kit models compared field by field with what the kit
// meant, malformed variants rejected into the empty model, the index
// tables reset per load, ramps, shade modes, merging and expiry.
#include "render/model/model_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/build/build_settings.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/colour/rgb555.h"
#include "render/image/widetex.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/model_fixture.h"
#include "tests/support/trace_capture.h"

namespace {

// Each test starts from a freshly reset model world on build index 0 and tears it down afterwards,
// so records, wide copies and fault counts are not carried from test to test. Tests that compare
// builds call model_world_reset again with another index.
class ModelLoad : public ::testing::Test {
protected:
    void SetUp() override { model_world_reset(0); }
    void TearDown() override { model_world_teardown(); }
};

// Reads whatever is left on the line as decimal numbers. A "-" becomes INT64_MIN, the mark for a
// value the description leaves open, which the caller tests before comparing. Any other word that
// is not a number makes std::stoll throw.
std::vector<int64_t> numbers(std::istringstream& in) {
    std::vector<int64_t> out;
    std::string word;
    while (in >> word) out.push_back(word == "-" ? INT64_MIN : std::stoll(word));
    return out;
}

// Adds the bytes as unsigned values, to be compared with the sum the description gives. The sum
// says nothing about their order, but a lost or altered byte nearly always changes it.
uint32_t byte_sum(const void* p, uint32_t n) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) sum += static_cast<const uint8_t*>(p)[i];
    return sum;
}

// v holds every number after the key, so the material and k sit in v[0] and v[1] and the cel's own
// fields start at v[2]. A failed ASSERT leaves this helper alone; the caller goes on to the next
// line of the description.
void expect_cel(const CelControlBlock* cel, const std::vector<int64_t>& v, const std::string& where) {
    ASSERT_NE(cel, nullptr) << where;
    // cel <material> <k> <log2 w> <log2 h> <format word> <flags> <texel bytes> <palette entries> <byte sum>
    EXPECT_EQ(cel->width, v[2]) << where;
    EXPECT_EQ(cel->height, v[3]) << where;
    EXPECT_EQ(cel->format, static_cast<uint32_t>(v[4])) << where;
    EXPECT_EQ(cel->flags, static_cast<uint32_t>(v[5])) << where;
    EXPECT_EQ(cel->palette_entries, static_cast<uint32_t>(v[7])) << where;
    // A description with 0 texel bytes makes no claim about the pixels, so their size, pointer and
    // sum are then left unchecked.
    if (v[6] > 0) {
        EXPECT_EQ(cel->pixel_bytes, static_cast<uint32_t>(v[6])) << where;
        ASSERT_NE(cel->pixels, nullptr) << where;
        // The 8-bit builds turned the file's pixels into palette indices as
        // they loaded (tests/render/index8/load_convert_test.cpp).
        if (build->wide_textures) {
            EXPECT_EQ(byte_sum(cel->pixels, cel->pixel_bytes), static_cast<uint32_t>(v[8])) << where;
        }
    }
}

// v[0] and v[1] have already picked the list and the entry, so the coordinates start at v[2].
void expect_vec(const Vec3& got, const std::vector<int64_t>& v, const std::string& where) {
    EXPECT_EQ(got.x, v[2]) << where;
    EXPECT_EQ(got.y, v[3]) << where;
    EXPECT_EQ(got.z, v[4]) << where;
}

// Every line of the kit's description against the loaded model.
void expect_as_described(const ModelHeader& m, const std::string& description, const std::string& name) {
    // Works as a small interpreter: the first word of a line picks the check, and the numbers
    // behind it are first the indices into the model and then the values expected there.
    std::istringstream lines(description);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        // Skipped before numbers() runs, because that would throw on a word that is not numeric.
        if (key == "model") continue;
        // The key has already been taken from the stream, so v[0] is the first value after it.
        const std::vector<int64_t> v = numbers(in);
        const std::string where = name + ": " + line;
        ++checked;
        if (key == "flags") {
            EXPECT_EQ(m.flags, static_cast<uint32_t>(v[0])) << where;
        } else if (key == "frames") {
            EXPECT_EQ(m.frame_count, v[0]) << where;
        } else if (key == "faces") {
            EXPECT_EQ(m.face_count, v[0]) << where;
        } else if (key == "materials") {
            EXPECT_EQ(m.material_count, v[0]) << where;
        } else if (key == "face") {
            const ModelFace& f = m.faces[v[0]];
            // Just the double-sided bit is compared; other bits that may be set in sides are
            // masked off.
            EXPECT_EQ(f.sides & FACE_DOUBLE_SIDED, v[1]) << where;
            EXPECT_EQ(f.type, v[2]) << where;
            EXPECT_EQ(f.material, v[3]) << where;
            EXPECT_EQ(f.normal, v[4]) << where;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(f.vertex[k], v[5 + k]) << where;
        } else if (key == "material") {
            const ModelMaterial& mat = m.materials[v[0]];
            EXPECT_EQ(mat.word0, static_cast<uint32_t>(v[1])) << where;
            // word2 is compared for flat materials alone. What the other kinds refer to is checked
            // through lines of their own, such as colours, cel and animframe.
            if (material_kind(mat) == MATERIAL_FLAT) {
                EXPECT_EQ(mat.word2, static_cast<uint32_t>(v[2])) << where;
            }
            // INT64_MIN comes from a "-" in the description: word3 has no fixed expected value
            // there.
            if (v[3] != INT64_MIN) {
                EXPECT_EQ(mat.word3, static_cast<uint32_t>(v[3])) << where;
            }
        } else if (key == "colours") {
            // ASSERT rather than EXPECT, since the count on the next line is read through this
            // pointer.
            ASSERT_NE(m.materials[v[0]].colours, nullptr) << where;
            EXPECT_EQ(m.materials[v[0]].colours->count, v[1]) << where;
        } else if (key == "colour") {
            const ModelColourFrame& c = m.materials[v[0]].colours->frames[v[1]];
            EXPECT_EQ(c.hold, v[2]) << where;
            EXPECT_EQ(c.colour, v[3]) << where;
        } else if (key == "cel") {
            const ModelMaterial& mat = m.materials[v[0]];
            // Multi-level materials keep an array of cels, and v[1] picks one of them. The other
            // kinds have a single cel, so v[1] is not used for them.
            expect_cel(material_kind(mat) == MATERIAL_TEXTURE_LOD ? mat.cels[v[1]] : mat.cel, v, where);
        } else if (key == "versions") {
            EXPECT_EQ(m.materials[v[0]].cel_count, v[1]) << where;
        } else if (key == "animframes") {
            EXPECT_EQ(m.materials[v[0]].list_count, v[1]) << where;
        } else if (key == "animframe") {
            const ModelTexels& t = *m.materials[v[0]].frames[v[1]];
            EXPECT_EQ(t.bytes, static_cast<uint32_t>(v[2])) << where;
            if (build->wide_textures) {
                EXPECT_EQ(byte_sum(t.pixels, t.bytes), static_cast<uint32_t>(v[3])) << where;
            }
        } else if (key == "radius") {
            EXPECT_EQ(m.radii[v[0]], v[1]) << where;
        } else if (key == "vertices") {
            EXPECT_EQ(m.vertex_lists[v[0]]->count, v[1]) << where;
        } else if (key == "vertex") {
            expect_vec(m.vertex_lists[v[0]]->v[v[1]], v, where);
        } else if (key == "normals") {
            EXPECT_EQ(m.normal_lists[v[0]]->count, v[1]) << where;
        } else if (key == "normal") {
            expect_vec(m.normal_lists[v[0]]->normal[v[1]], v, where);
        } else if (key == "sizes") {
            EXPECT_EQ(m.sprite_size_lists[v[0]]->count, v[1]) << where;
        } else if (key == "size") {
            const SpriteSizeEntry& e = m.sprite_size_lists[v[0]]->entries[v[1]];
            EXPECT_EQ(e.vertex, static_cast<uint32_t>(v[2])) << where;
            EXPECT_EQ(e.size, v[3]) << where;
        } else if (key == "order") {
            // The indices are sector first, then frame. The list length comes next, and the face
            // numbers follow from v[3] on.
            const ModelFaceOrder& o = *m.sector_orders[v[0]][v[1]];
            // Must hold before the loop runs, because o.count also bounds the reads from v: a
            // longer list in the model would read past the end of the line's numbers.
            ASSERT_EQ(o.count, v[2]) << where;
            for (int k = 0; k < o.count; ++k) EXPECT_EQ(o.face[k], v[3 + k]) << where;
        } else if (key == "gun") {
            EXPECT_EQ(m.gun_vertex[0], v[0]) << where;
            EXPECT_EQ(m.gun_vertex[1], v[1]) << where;
        } else if (key == "firstframes") {
            EXPECT_EQ(model_first_material_frames(&m), v[0]) << where;
        } else {
            // An unknown key fails the test, so a new kind of line in the kit's descriptions
            // cannot pass unchecked.
            ADD_FAILURE() << "unknown line " << where;
        }
    }
    // Guards against passing on nothing: an empty or cut-off description would otherwise run
    // through the loop without a single failure.
    EXPECT_GT(checked, 10) << name;
}

// Loads the whole kit under each build and expects no trace line, no counted fault and every
// described field in place.
TEST_F(ModelLoad, KitModelsLoadAsTheKitMeantThem) {
    for (int b : {0, 2}) {  // a 16-bit and an 8-bit build
        model_world_reset(b);
        for (int i = 0; i < KIT_MODEL_COUNT; ++i) {
            const Bytes payload = read_kit_model(KIT_MODELS[i]);
            ASSERT_FALSE(payload.empty()) << KIT_MODELS[i];
            TraceCapture trace;
            // Each model gets its own id, because a second record with an id already resident is
            // merged into the first, as ADuplicateIsMergedIntoItsTwin shows.
            const ModelHeader* m = load_model(payload, 100 + i);
            EXPECT_TRUE(trace.lines().empty()) << KIT_MODELS[i];
            ASSERT_NE(m, nullptr) << KIT_MODELS[i];
            ASSERT_NE(m, &MODEL_EMPTY) << KIT_MODELS[i] << " faults: items "
                                       << model_load_faults(MODEL_FAULT_ITEM_SIZE);
            expect_as_described(*m, read_kit_description(KIT_MODELS[i]), KIT_MODELS[i]);
            // The flag and the table must agree both ways: orders without the flag are as wrong as
            // the flag without orders.
            EXPECT_EQ(m->sector_orders[0] != nullptr, (m->flags & MODEL_FLAG_SECTOR_ORDERS) != 0);
        }
        // Starts one past MODEL_FAULT_NONE, so each real kind of fault is checked to have stayed
        // at 0 over the whole kit.
        for (int f = MODEL_FAULT_NONE + 1; f < MODEL_FAULT_KINDS; ++f)
            EXPECT_EQ(model_load_faults(ModelLoadFault(f)), 0);
        // Freeing the records has to give back their wide copies too, which the slot count of 0
        // then confirms.
        resident_list_free_all();
        EXPECT_EQ(widetex_slots_used(), 0);
    }
}

// The 16-bit builds draw 8-bit cels from wide copies and 16-bit texels
// where they lie, at an odd address too (every payload byte here lies at
// one); the native view takes no arena block.
TEST_F(ModelLoad, EightBitTexelsGetWideCopiesSixteenBitOnesAreUsedInPlace) {
    // Taken before the load, so the comparison at the end counts just the blocks this load added.
    const int blocks = allocated_blocks();
    const ModelHeader* m = load_model(read_kit_model("showcase"));
    ASSERT_NE(m, &MODEL_EMPTY);
    const ModelMaterial& lod = m->materials[4];
    ASSERT_EQ(material_kind(lod), MATERIAL_TEXTURE_LOD);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lod.cels[0]->pixels) % 2, 1u);
    WideTexture wide;
    EXPECT_FALSE(widetex_find(lod.cels[0]->pixels, &wide));
    ASSERT_TRUE(widetex_find(m->materials[3].cel->pixels, &wide));  // 8-bit windows
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.texels) % 2, 0u);
    // One wide texel for each 8-bit texel of the 32 x 32 cel, 1024 in all.
    EXPECT_EQ(wide.count, 32u * 32u);
    // The record's own block and one per wide copy.
    EXPECT_EQ(allocated_blocks(), blocks + 1 + widetex_slots_used());
}

// One way to spoil a good payload: change edits the parsed items in place, and fault names the
// counter that has to go up by one when the edited payload is loaded.
struct FaultCase {
    const char* what;
    std::function<void(std::vector<PayloadItem3d>&)> change;
    ModelLoadFault fault;
};

// Overwrites one 32-bit word of an item, with offset counted from the start of its body. Taking
// the tag as a five-char array makes a literal that is not four letters long fail to compile. If
// the item is not found, nothing is changed.
void set_word(std::vector<PayloadItem3d>& items, const char (&tag)[5], uint32_t index, size_t offset, uint32_t v) {
    PayloadItem3d* item = find_item(items, tag, index);
    ASSERT_NE(item, nullptr) << tag << " " << index;
    put_u32(item->body, offset, v);
}

// Removes the first item with this tag and index. It returns straight after the erase, which
// invalidates the iterator the loop would go on using.
void drop(std::vector<PayloadItem3d>& items, const char (&tag)[5], uint32_t index = 0) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->tag == chunk_tag(tag) && it->index == index) {
            items.erase(it);
            return;
        }
    }
    // Reached when nothing matched, so a misspelt tag shows up here instead of leaving the payload
    // quietly unchanged.
    ADD_FAILURE() << "no " << tag << " " << index;
}

// Faces of the showcase cube: 8 bytes each after the count.
size_t face_byte(int face, int byte) { return 4 + 8 * face + byte; }

// Each variant of the showcase model (every material kind) fails one check.
TEST_F(ModelLoad, MalformedModelsBecomeTheEmptyModel) {
    const Bytes good = read_kit_model("showcase");
    const FaultCase cases[] = {
        {"vertex list index 108", [](auto& it) { find_item(it, "3DVL")->index = 108; }, MODEL_FAULT_INDEX},
        {"face order index 200",
         [](auto& it) {
             // The body is a bare 4-byte zero, and the refusal has to come from the index 200.
             it.push_back({chunk_tag("3DOR"), 200, {0, 0, 0, 0}});
         },
         MODEL_FAULT_INDEX},
        {"texel block index 108", [](auto& it) { find_item(it, "3DPD", 2)->index = 108; }, MODEL_FAULT_INDEX},
        {"material names cel 108", [](auto& it) { set_word(it, "3DTL", 0, 4 + 16 * 3 + 4, 108); }, MODEL_FAULT_INDEX},
        {"no header", [](auto& it) { drop(it, "3DGI"); }, MODEL_FAULT_MISSING},
        {"no faces", [](auto& it) { drop(it, "3DQL"); }, MODEL_FAULT_MISSING},
        {"no materials", [](auto& it) { drop(it, "3DTL"); }, MODEL_FAULT_MISSING},
        {"no radii", [](auto& it) { drop(it, "3DRA"); }, MODEL_FAULT_MISSING},
        {"header's vertex lists missing", [](auto& it) { set_word(it, "3DGI", 0, 40, 107); }, MODEL_FAULT_MISSING},
        {"vertex list of another tag",
         [](auto& it) { set_word(it, "3DGI", 0, 40, get_u32(find_item(it, "3DGI")->body, 44)); }, MODEL_FAULT_LIST_TAG},
        {"shade mode 10", [](auto& it) { set_word(it, "3DTL", 0, 4, MATERIAL_FLAT | 10 << 8); },
         MODEL_FAULT_SHADE_MODE},
        {"face vertex beyond the list", [](auto& it) { find_item(it, "3DQL")->body[face_byte(2, 5)] = 9; },
         MODEL_FAULT_FACE},
        {"face normal beyond the list", [](auto& it) { find_item(it, "3DQL")->body[face_byte(0, 3)] = 6; },
         MODEL_FAULT_FACE},
        {"face material beyond the list", [](auto& it) { find_item(it, "3DQL")->body[face_byte(1, 2)] = 6; },
         MODEL_FAULT_FACE},
        {"257 faces", [](auto& it) { set_word(it, "3DQL", 0, 0, 257); }, MODEL_FAULT_COUNT},
        {"vertex count past its item", [](auto& it) { set_word(it, "3DVL", 0, 0, 10); }, MODEL_FAULT_COUNT},
        {"vertex list without its centre", [](auto& it) { set_word(it, "3DVL", 0, 0, 0); }, MODEL_FAULT_COUNT},
        {"no frames",
         [](auto& it) {
             // The frame count is spoiled in the list that the header's word at offset 40 names.
             // The body is then grown to 8 + 4 * 65536 = 262152 bytes, so the claimed count still
             // fits its item and the refusal is for the frames, not for the count.
             PayloadItem3d* vl = find_item(it, "3DRF", get_u32(find_item(it, "3DGI")->body, 40));
             put_u32(vl->body, 4, 0x10000);  // n = 65536: 0 frames
             vl->body.resize(8 + 4 * 0x10000, 0);
         },
         MODEL_FAULT_FRAMES},
        {"radii shorter than the frames", [](auto& it) { set_word(it, "3DRA", 0, 0, 0); }, MODEL_FAULT_FRAMES},
        {"cel 513 texels wide", [](auto& it) { set_word(it, "3DCB", 0, 4 + 60, 513); }, MODEL_FAULT_CEL},
        {"cel 1024 texels high", [](auto& it) { set_word(it, "3DCB", 0, 4 + 64, 1024); }, MODEL_FAULT_CEL},
        {"cel of no texel high", [](auto& it) { set_word(it, "3DCB", 0, 4 + 64, 0); }, MODEL_FAULT_CEL},
        {"cel -1 texels wide", [](auto& it) { set_word(it, "3DCB", 0, 4 + 60, 0xFFFFFFFF); }, MODEL_FAULT_CEL},
        {"multi-level palettes shorter than the cels",
         [](auto& it) {
             // The versions are 16-bit: give them a one-entry palette list.
             const uint32_t rf = get_u32(find_item(it, "3DTL")->body, 4 + 16 * 4 + 8);
             // rf is the third word of material 4, at 4 + 16 * 4 + 8 = 76, and the new list takes
             // that index. Its body is a tag, a count of 1 and the index 100 of the palette added
             // just before, so it has fewer entries than the material has cels.
             it.push_back({chunk_tag("3DPL"), 100, {0, 0, 0, 0, 1, 0}});
             it.push_back({chunk_tag("3DRF"), rf, {'3', 'D', 'P', 'L', 1, 0, 0, 0, 100, 0, 0, 0}});
         },
         MODEL_FAULT_LOD_LISTS},
    };
    // The payload is parsed again for each case, so one case's edit never reaches the next.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PayloadItem3d> items = payload_items(good);
        c.change(items);
        // Several cases share a kind of fault and the counters run on through the loop, so the
        // check is for a rise of one, not for a fixed number.
        const int before = model_load_faults(c.fault);
        TraceCapture trace;
        EXPECT_EQ(load_model(payload_bytes(items)), &MODEL_EMPTY);
        const std::vector<std::string> lines = trace.lines();
        // One refusal gives exactly one trace line. It is an ASSERT because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("bl-trace: model: \"Cobj\" ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(" refused: "), std::string::npos) << lines[0];
        EXPECT_EQ(model_load_faults(c.fault), before + 1);
        // Checked before the list is freed: the refused load itself must leave no wide copy
        // behind, even if it had met texel blocks before the fault.
        EXPECT_EQ(widetex_slots_used(), 0);
        resident_list_free_all();
    }
}

// A cel of any size from 1 to 512 each way loads: its sizes become the
// lowest set bit of each (what the drawers take), and its texels are made
// ready for display whole, in the wide and the 8-bit builds.
TEST_F(ModelLoad, ACelOfAnySizeUpTo512LoadsAtTheLowestSetBitOfEachSize) {
    // The last two columns are the position of the lowest set bit. 48 is 16 * 3, which gives 4; 24
    // is 8 * 3, giving 3; 100 is 4 * 25, giving 2; odd sizes such as 3, 5 and 7 give 0.
    struct Case {
        int32_t width, height, log_width, log_height;
    } cases[] = {{48, 24, 4, 3}, {3, 5, 0, 0},     {100, 7, 2, 0}, {512, 1, 9, 0},
                 {1, 512, 0, 9}, {320, 200, 6, 3}, {32, 32, 5, 5}};
    for (int b : {0, 2}) {
        model_world_reset(b);
        int32_t id = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "build " << b << ", " << c.width << " x " << c.height);
            const uint32_t texels = static_cast<uint32_t>(c.width * c.height);
            TraceCapture trace;
            const ModelHeader* m = load_model(building_with_cel(c.width, c.height, building_texels(texels)), id++);
            ASSERT_NE(m, &MODEL_EMPTY);
            EXPECT_TRUE(trace.lines().empty());
            const CelControlBlock* cel = m->materials[0].cel;
            ASSERT_NE(cel, nullptr);
            EXPECT_EQ(cel->width, c.log_width);
            EXPECT_EQ(cel->height, c.log_height);
            // The byte count stays that of the full size: 48 x 24 keeps 1152 texels, although the
            // log sizes 4 and 3 cover just 16 x 8 = 128.
            EXPECT_EQ(cel->pixel_bytes, texels);
            WideTexture wide;
            // Builds without wide textures have no copy to look up, so for them the check ends at
            // the cel's fields.
            if (build->wide_textures) {
                ASSERT_TRUE(widetex_find(cel->pixels, &wide));
                EXPECT_EQ(wide.count, texels);
            }
        }
        resident_list_free_all();
        EXPECT_EQ(widetex_slots_used(), 0);
    }
}

// A texel block shorter than its cel loads with the model but is left
// unreadable, so the texture draws nothing, even where the power-of-two
// part the drawers take would fit in it.
TEST_F(ModelLoad, ATexelBlockShorterThanItsCelIsNotDrawn) {
    // The first and last cases are one texel short, 1151 of 1152 and 1023 of 1024. The middle one
    // has 128 texels, exactly the 16 x 8 part that the log sizes of a 48 x 24 cel describe, and
    // must still count as too short.
    struct Case {
        int32_t width, height;
        uint32_t texels;
    } cases[] = {{48, 24, 48 * 24 - 1}, {48, 24, 16 * 8}, {32, 32, 1023}};
    for (int b : {0, 2}) {
        model_world_reset(b);
        int32_t id = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "build " << b << ", " << c.width << " x " << c.height);
            const ModelHeader* m = load_model(building_with_cel(c.width, c.height, building_texels(c.texels)), id++);
            ASSERT_NE(m, &MODEL_EMPTY);
            ASSERT_NE(m->materials[0].cel, nullptr);
            // A pixel_bytes of 0 is how the loader marks the cel unreadable; the model around it
            // stays usable.
            EXPECT_EQ(m->materials[0].cel->pixel_bytes, 0u);
        }
        // Comes before the records are freed, so it shows that no wide copy was made at all, not
        // that one was given back.
        EXPECT_EQ(widetex_slots_used(), 0);
        resident_list_free_all();
    }
}

// Framing: sizes below the item head, past the payload, a cut-off head.
TEST_F(ModelLoad, BadItemFramingIsRejected) {
    const Bytes good = read_kit_model("tree");
    struct Case {
        const char* what;
        size_t at;      // the size word changed, or the payload cut
        uint32_t size;  // 0: cut the payload at `at`
    } cases[] = {{"size 5", 4, 5},
                 {"size past the payload", 4, 1u << 30},
                 {"head cut off", good.size() - 3, 0},
                 {"size 0", 4, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        // A size of 0 in the table selects cutting the payload at c.at; any other value is written
        // over the word there.
        if (c.size == 0) bad.resize(c.at);
        else put_u32(bad, c.at, c.size);
        EXPECT_EQ(load_model(bad), &MODEL_EMPTY);
        resident_list_free_all();
    }
    // The counter runs on across the four cases, since freeing the resident records does not reset
    // it, and each case has to add exactly one.
    EXPECT_EQ(model_load_faults(MODEL_FAULT_ITEM_SIZE), 4);
}

// Nothing of an earlier load is seen by the next: a material whose cel is
// missing has none, rather than the previous model's.
TEST_F(ModelLoad, TablesAndTheLastCelStartEmptyEveryLoad) {
    // This model stays resident under id 1 while the second loads under id 2, so anything left
    // over from its load could show up in the second.
    const ModelHeader* first = load_model(read_kit_model("building"), 1);
    ASSERT_NE(first, &MODEL_EMPTY);
    ASSERT_NE(first->materials[0].cel, nullptr);
    std::vector<PayloadItem3d> items = payload_items(read_kit_model("building"));
    drop(items, "3DCB", 0);
    const ModelHeader* second = load_model(payload_bytes(items), 2);
    ASSERT_NE(second, &MODEL_EMPTY);
    // A missing cel does not get the model refused: the material just has none. The single wide
    // copy counted below belongs to the first model, which is still loaded.
    EXPECT_EQ(second->materials[0].cel, nullptr);
    // Its texel block met no cel before it: no wide copy was made for it.
    EXPECT_EQ(widetex_slots_used(), 1);
}

// Within one payload a texel block takes the cel and palette met last:
// with the animated texture's palette moved behind its first frames, those
// are widened through the windows texture's palette.
TEST_F(ModelLoad, ATexelBlockTakesThePaletteMetLastBeforeIt) {
    // Finds the last palette in the payload, moves it to just behind the animated texture's frame
    // 0, and then compares the first texel of frames 0 and 1 with the windows palette.
    std::vector<PayloadItem3d> items = payload_items(read_kit_model("showcase"));
    auto last_palette = std::find_if(items.rbegin(), items.rend(), [](auto& i) { return i.tag == chunk_tag("3DPL"); });
    ASSERT_NE(last_palette, items.rend());
    // base() of a reverse iterator points one element further on, so stepping once before the call
    // gives the forward iterator to the palette itself.
    auto palette = std::next(last_palette).base();
    // Copied out first, as the erase below destroys the element.
    const PayloadItem3d moved = *palette;
    auto after = std::next(palette, 3);  // past the cel's own texels and frame 0
    ASSERT_EQ(after[-1].tag, chunk_tag("3DPD"));
    // Kept as an index because the erase invalidates the iterators, and one less because it moves
    // the later items down. With the palette at 10, after is 13 and at is 12; once it is erased,
    // frame 0 sits at 11 and the palette goes in right behind it.
    const long at = after - items.begin() - 1;
    items.erase(palette);
    items.insert(items.begin() + at, moved);
    const ModelHeader* m = load_model(payload_bytes(items));
    ASSERT_NE(m, &MODEL_EMPTY);
    const ModelMaterial& anim = m->materials[5];
    ASSERT_EQ(material_kind(anim), MATERIAL_TEXTURE_ANIM);
    // The windows palette of the kit's library.
    const uint16_t windows[] = {0, rgb555_pack(150, 140, 125), rgb555_pack(120, 110, 100), rgb555_pack(40, 50, 70)};
    WideTexture frame0, frame1;
    ASSERT_TRUE(widetex_find(anim.frames[0]->pixels, &frame0));
    ASSERT_TRUE(widetex_find(anim.frames[1]->pixels, &frame1));
    const uint8_t first = static_cast<const uint8_t*>(anim.frames[0]->pixels)[0];
    const uint8_t second = static_cast<const uint8_t*>(anim.frames[1]->pixels)[0];
    // Index 0 would make the expected value a plain 0, which says little about which palette was
    // used, so both first texels must be nonzero.
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(frame0.texels[0], windows[first]);
    // Frame 1 lies behind the moved palette, so it is widened through that one and must not match
    // the windows colours.
    EXPECT_NE(frame1.texels[0], windows[second]);
}

// A cel named by two materials is converted once for each (its log2 sizes
// are not taken twice): both draw it at its true size.
TEST_F(ModelLoad, ACelNamedTwiceKeepsItsSize) {
    // Adds a copy of the second material to the list, so that materials 1 and 2 name the same cel.
    std::vector<PayloadItem3d> items = payload_items(read_kit_model("tree"));
    PayloadItem3d* materials = find_item(items, "3DTL");
    const size_t leaf = 4 + 16 * 1;
    // The 16 bytes go through a separate buffer because a vector must not be given a range of its
    // own elements to insert.
    Bytes twice = Bytes(materials->body.begin() + static_cast<long>(leaf),
                        materials->body.begin() + static_cast<long>(leaf + 16));
    materials->body.insert(materials->body.end(), twice.begin(), twice.end());
    // The word at 0 is the material count; without raising it, the appended entry would not belong
    // to the list.
    put_u32(materials->body, 0, 3);
    const ModelHeader* m = load_model(payload_bytes(items));
    ASSERT_NE(m, &MODEL_EMPTY);
    ASSERT_EQ(m->material_count, 3);
    for (int i : {1, 2}) {
        ASSERT_NE(m->materials[i].cel, nullptr);
        // Log2 of 32 is 5. Converting the shared cel a second time would take 5 as a size, and as
        // 5 is odd the result would be 0.
        EXPECT_EQ(m->materials[i].cel->width, 5) << i;  // 32 texels
        EXPECT_EQ(m->materials[i].cel->height, 5) << i;
    }
}

// Pins the layout of a ramp: the brightest entries are 7 and 8, 16 to 31 are black, 32 to 47
// repeat the first 16, and 48 to 95 repeat the first 48.
TEST_F(ModelLoad, RampFromBlackToWhite) {
    uint16_t ramp[MODEL_RAMP_ENTRIES];
    model_build_ramp(0, 0x7FFF, ramp);
    EXPECT_EQ(ramp[7], 0x7FFF);
    EXPECT_EQ(ramp[8], 0x7FFF);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(ramp[i], 0) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ramp[32 + i], ramp[i]) << i;
    for (int i = 0; i < 48; ++i) EXPECT_EQ(ramp[48 + i], ramp[i]) << i;
    // Entries 0 and 15 are P(7), nearest to A; the steps darken outward.
    EXPECT_EQ(ramp[0], ramp[15]);
    // Masking with 31 compares one 5-bit channel, which is enough for a ramp of greys. Entries 8
    // to 15 may stay level or get darker, never lighter.
    for (int k = 0; k < 7; ++k) EXPECT_GE(ramp[8 + k] & 31, ramp[9 + k] & 31) << k;
}

// The new numbering leaves out 3 and 5, so stored mode 3 becomes 4 and stored mode 4 becomes 6.
// The bits around the mode must survive: 0xABCD03FF turns into 0xABCD04FF.
TEST_F(ModelLoad, StoredShadeModesAreRemapped) {
    const uint32_t want[10] = {0, 1, 2, 4, 6, 7, 8, 9, 10, 11};
    for (uint32_t s = 0; s < 10; ++s) {
        uint32_t w = 0xABCD00FF | s << 8;
        ASSERT_TRUE(model_remap_shade_mode(&w));
        EXPECT_EQ(w, (0xABCD00FF | want[s] << 8)) << s;
    }
    // 10 is the first value past the ten stored modes, and the remap reports it by returning
    // false.
    uint32_t w = 10 << 8;
    EXPECT_FALSE(model_remap_shade_mode(&w));
}

// A gun point that some frame lacks falls back to vertex 0.
TEST_F(ModelLoad, GunPointsOutsideTheVerticesBecomeVertexZero) {
    std::vector<PayloadItem3d> items = payload_items(read_kit_model("fighter"));
    const uint32_t vertices = get_u32(find_item(items, "3DVL")->body, 0);
    // The two gun points are packed one byte each. With n vertices the low byte gets n - 1, the
    // last valid one, which is kept; the next byte gets n, one too far, which becomes 0.
    set_word(items, "3DGI", 0, 60, (vertices - 1) | vertices << 8);
    const ModelHeader* m = load_model(payload_bytes(items));
    ASSERT_NE(m, &MODEL_EMPTY);
    EXPECT_EQ(m->gun_vertex[0], vertices - 1);
    EXPECT_EQ(m->gun_vertex[1], 0);
}

// Loading a second record with the same tag and id keeps the first one's model and takes over just
// the newer expiry.
TEST_F(ModelLoad, ADuplicateIsMergedIntoItsTwin) {
    const ModelHeader* m = load_model(read_kit_model("tower"), 5);
    // Counted once the first model is in, so the duplicate must not leave any heap block of its
    // own behind.
    const int blocks = heap_descriptor_count();
    StreamRecord* twin = model_record(5, read_kit_model("tower"), 4321);
    // twin must not be touched after this call, so the surviving record is looked up again by tag
    // and id.
    model_chunk_load(twin);  // freed
    StreamRecord* r = resident_list_acquire(chunk_tag("Cobj"), 5);
    EXPECT_EQ(model_of_record(r), m);
    EXPECT_EQ(r->expiry, 4321);
    // The acquire above took a hold on the record, and it has to be given back.
    resident_record_release(r);
    EXPECT_LE(heap_descriptor_count(), blocks);
}

// The native view goes with the record's memory: at once for a record
// nobody holds, at the last release for a held one.
TEST_F(ModelLoad, TheModelLivesAsLongAsItsRecordsMemory) {
    load_model(read_kit_model("showcase"), 7);
    // This hold is what keeps the memory alive through the expiry below.
    StreamRecord* held = resident_list_acquire(chunk_tag("Cobj"), 7);
    const ModelHeader* m = model_of_record(held);
    ASSERT_NE(m, &MODEL_EMPTY);
    // Expiry takes the record off the resident list even while it is held, so it can no longer be
    // found there, but the memory has to wait for the holder.
    resident_list_expire(2000);
    EXPECT_EQ(resident_list_head(), nullptr);
    EXPECT_EQ(model_of_record(held), m);  // still whole
    // Reads through the old pointer to show that the data itself, not just the address, is still
    // there.
    EXPECT_EQ(m->materials[2].ramp[7], 0x7FFF);
    EXPECT_GT(widetex_slots_used(), 0);
    // The last hold goes here and the model with it. From now on m dangles, so the test looks at
    // the slot count alone.
    resident_record_release(held);
    EXPECT_EQ(widetex_slots_used(), 0);
}

// Also fixes what the empty model answers, so callers can use it like a loaded one: one frame, not
// animated and no material frames. A null record gives a null model, not the empty one.
TEST_F(ModelLoad, AnimatedAndFrameCounts) {
    const ModelHeader* mill = load_model(read_kit_model("windmill"), 1);
    const ModelHeader* tank = load_model(read_kit_model("tank"), 2);
    EXPECT_TRUE(model_is_animated(mill));
    EXPECT_EQ(model_frame_count(mill), 4);
    EXPECT_FALSE(model_is_animated(tank));
    EXPECT_FALSE(model_is_animated(&MODEL_EMPTY));
    EXPECT_EQ(model_frame_count(&MODEL_EMPTY), 1);
    EXPECT_EQ(model_first_material_frames(&MODEL_EMPTY), 0);
    EXPECT_EQ(model_of_record(nullptr), nullptr);
}

}  // namespace

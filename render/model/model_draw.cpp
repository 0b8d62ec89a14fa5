/*
 * Draws a model instance face by face from the points and normals that the prepare step left in
 * render_buffers. An entry call picks the sprite path or the full path; the full path prepares the
 * view, sorts the faces and draws them as a flash, frozen or normally. For each face,
 * model_setup_face fills a FaceDrawContext with screen corners, normal and view vector, and
 * model_shade_face turns that into a quad drawer call by material kind. The buffers are shared by
 * all instances, so an instance must be drawn before another one is prepared.
 */
#include "render/model/model_draw.h"

#include "engine/maths/vec2.h"
#include "engine/maths/wrap.h"
#include "render/colour/rgb555.h"
#include "render/model/model_anim.h"
#include "render/model/model_order.h"
#include "render/model/render_buffers.h"
#include "render/view/camera.h"

namespace {

constexpr int32_t RAMP_INDEX_FLAT = 16;
constexpr int32_t RAMP_INDEX_MASK = 31;
// After the shift by 3 this adds 32, a whole turn of the index mask, so it only keeps negative
// angles positive: -8 gives 248 >> 3 = 31, and 8 gives 264 >> 3 = 33, masked to 1.
constexpr int32_t RAMP_ANGLE_OFFSET = 256;
constexpr int RAMP_ANGLE_SHIFT = 3;
constexpr int VIEW_SHARED_SHIFT = 3;  // z / 8 beyond the radius: one view vector
constexpr int FLASH_LAST = FLASH_MATERIAL_COUNT - 1;

QuadCorner point(uint8_t i) {
    const Vec3& p = render_buffers.screen[i];
    return {p.x, p.y};
}

// The sum is made in 64 bits and cut to its low 32, so a corner far off screen wraps round instead
// of overflowing a signed integer.
QuadCorner offset(const QuadCorner& c, int64_t dx, int64_t dy) {
    return {static_cast<int32_t>(static_cast<uint32_t>(c.x + dx)),
            static_cast<int32_t>(static_cast<uint32_t>(c.y + dy))};
}

// The eye is the origin of camera space, so the negated point, brought to unit length, points from
// the surface to the eye.
Vec3 toward_eye(const Vec3& p) {
    Vec3 v = p;
    vec3_normalise_negated(&v);
    return v;
}

// (a, b) = the half-size h turned by the roll.
Vec2 turned(Fixed h, Angle roll) {
    Vec2 v = {h, 0};
    vec2_rotate(roll, &v);
    return v;
}

// The square of half-size h around c, turned by the roll when rolled.
void square(ScreenQuad* q, const QuadCorner& c, Fixed h, bool rolled, Angle roll) {
    const Vec2 ab = rolled ? turned(h, roll) : Vec2{h, 0};
    const int64_t a = ab.x, b = ab.y;
    q->corner[0] = offset(c, -a + b, -b - a);
    q->corner[1] = offset(c, a + b, -a + b);
    q->corner[2] = offset(c, a - b, b + a);
    q->corner[3] = offset(c, -a - b, a - b);
}

// A square of half-width r standing on c (screen y grows downward).
void upright(ScreenQuad* q, const QuadCorner& c, Fixed r, Angle roll) {
    const Vec2 ab = turned(r, roll);
    const int64_t a = ab.x, b = ab.y;
    q->corner[0] = offset(c, -a + 2 * b, -b - 2 * a);
    q->corner[1] = offset(c, a + 2 * b, b - 2 * a);
    q->corner[2] = offset(c, a, b);
    q->corner[3] = offset(c, -a, -b);
}

// The sprite quad of a face around c.
void sprite_quad(FaceDrawContext* ctx, const QuadCorner& c) {
    const ModelFace& face = *ctx->face;
    const Fixed r = render_buffers.projected_radius;
    switch (face.type) {
        case FACE_SPRITE: square(&ctx->quad, c, render_buffers.sizes[face.vertex[2]], false, ctx->roll); break;
        case FACE_SPRITE_ROLLED: square(&ctx->quad, c, render_buffers.sizes[face.vertex[2]], true, ctx->roll); break;
        case FACE_SPRITE_UPRIGHT: upright(&ctx->quad, c, r, ctx->roll); break;
        case FACE_SPRITE_RADIUS: square(&ctx->quad, c, r, false, ctx->roll); break;
        default: square(&ctx->quad, c, r, true, ctx->roll); break;
    }
}

// Sprites and beams have no normal of their own: they face the eye, so a
// lit material on them is lit as a face turned to the viewer.
void face_the_eye(FaceDrawContext* ctx) { ctx->normal = ctx->view_vector; }

// Leaves ctx->visible false on each early return, which relies on model_setup_face having cleared
// it.
void setup_quad(FaceDrawContext* ctx) {
    const RenderBuffers& b = render_buffers;
    const ModelFace& face = *ctx->face;
    const uint8_t* v = face.vertex;
    if (ctx->view_mode == 1) ctx->view_vector = toward_eye(b.vertices[v[0]]);
    ctx->normal = b.normals[face.normal];
    // A negative dot product means the face is seen from behind. A double-sided face then gets its
    // normal reversed, so that it is lit on the side that shows; a face exactly edge-on counts as
    // front.
    if (vec3_dot(ctx->view_vector, ctx->normal) < 0) {
        if (!(face.sides & FACE_DOUBLE_SIDED)) return;
        ctx->normal = {wrap_neg(ctx->normal.x), wrap_neg(ctx->normal.y), wrap_neg(ctx->normal.z)};
    }
    for (int i = 0; i < 4; ++i) {
        // One corner at the near limit drops the whole quad, as that corner has no usable screen
        // point; quads are not clipped here.
        if (b.codes[v[i]] == VIS_NEAR) return;
        ctx->quad.corner[i] = point(v[i]);
    }
    ctx->visible = true;
}

void setup_beam(FaceDrawContext* ctx) {
    const RenderBuffers& b = render_buffers;
    const uint8_t* v = ctx->face->vertex;
    if (b.codes[v[0]] == VIS_NEAR || b.codes[v[1]] == VIS_NEAR) return;
    const QuadCorner p0 = point(v[0]), p1 = point(v[1]);
    // This is the beam's direction turned by a right angle, so the ends widen across the beam. For
    // a beam from (0, 0) to (10, 0) it is (0, -10), scaled below to (0, -1); end sizes 2 and 3
    // then give the corners (0, -2), (0, 2), (10, 3) and (10, -3).
    Vec2 d = {wrap_sub(p1.y, p0.y), wrap_sub(p0.x, p1.x)};
    const Fixed length = vec2_length_fast(d);
    // Shorter than a pixel: a near-zero length would make a huge
    // reciprocal, so the beam collapses to its centre line.
    if (length >= FIX_ONE) {
        vec2_scale(fix_recip(length), &d);
    } else {
        d = {0, 0};
    }
    // The unit vector is copied before d is scaled, because each end has its own half-width:
    // sizes[v[2]] at the first point and sizes[v[3]] at the second.
    Vec2 e = d;
    vec2_scale(b.sizes[v[3]], &e);
    vec2_scale(b.sizes[v[2]], &d);
    ctx->quad.corner[0] = offset(p0, d.x, d.y);
    // Widened before the negation, since the lowest 32-bit value has no positive counterpart.
    ctx->quad.corner[1] = offset(p0, -int64_t{d.x}, -int64_t{d.y});
    ctx->quad.corner[2] = offset(p1, -int64_t{e.x}, -int64_t{e.y});
    ctx->quad.corner[3] = offset(p1, e.x, e.y);
    if (ctx->view_mode == 1) ctx->view_vector = toward_eye(b.vertices[v[0]]);
    face_the_eye(ctx);
    ctx->visible = true;
}

void setup_sprite(FaceDrawContext* ctx) {
    const uint8_t i0 = ctx->face->vertex[0];
    if (render_buffers.codes[i0] == VIS_NEAR) return;
    sprite_quad(ctx, point(i0));
    // The view vector must be set before face_the_eye copies it into the normal.
    if (ctx->view_mode == 1) ctx->view_vector = toward_eye(render_buffers.vertices[i0]);
    face_the_eye(ctx);
    ctx->visible = true;
}

// Draw-wide set-up (steps 1 and 2 of the face drawers).
FaceDrawContext context_for(const ModelInstance& inst) {
    FaceDrawContext ctx{};
    Angle yaw = 0, pitch = 0;
    camera_get_angles(&yaw, &pitch, &ctx.roll);
    if ((inst.view_centre.z >> VIEW_SHARED_SHIFT) > inst.radius) {
        ctx.view_vector = toward_eye(render_buffers.vertices[0]);
        ctx.view_mode = 0;
    } else {
        ctx.view_mode = 1;
    }
    return ctx;
}

// An instance whose faces were never sorted has no order, and gets an empty one that draws
// nothing.
const ModelFaceOrder& order_of(const ModelInstance& inst) {
    static const ModelFaceOrder none = {0, nullptr};
    return inst.face_order != nullptr ? *inst.face_order : none;
}

void draw_in_order(ModelInstance* inst, bool frozen) {
    FaceDrawContext ctx = context_for(*inst);
    // The states move once, before the first face, so faces that share a material show the same
    // frame within a draw.
    if (inst->flags & INSTANCE_ANIMATED_MATERIALS) {
        if (frozen) model_freeze_anim(inst);
        else model_advance_anim(inst);
    }
    const ModelFaceOrder& order = order_of(*inst);
    for (int32_t k = 0; k < order.count; ++k) {
        ctx.face = &inst->model->faces[order.face[k]];
        model_setup_face(&ctx);
        if (ctx.visible) model_shade_face(*inst, &ctx);
    }
}

uint16_t low_half(uint32_t pair) { return static_cast<uint16_t>(pair); }

void draw_cel(const CelControlBlock* cel, const ModelMaterial& m, const ModelInstance& inst, const ScreenQuad& quad) {
    if (cel == nullptr) return;
    if (material_unfogged(m)) {
        cel_draw(cel, &quad);
    } else {
        // fog_level is a global that the drawers read, so it is set before each fogged call and
        // not once per model.
        fog_level = inst.fade_level;
        cel_draw_keep_shade(cel, &quad);
    }
}

void shade_animated_texture(const ModelMaterial& m, const MaterialAnimState* s, const ModelInstance& inst,
                            const ScreenQuad& quad) {
    if (m.cel == nullptr) return;
    // A copy on the stack takes the frame's pixels, so the control block shared by all instances
    // of the model stays unchanged. With no state, or a frame outside the list, frame 0 is drawn.
    CelControlBlock cel = *m.cel;
    if (m.list_count > 0) {
        const ModelTexels& texels = *m.frames[anim_frame_index(s ? s->frame : 0, m.list_count)];
        cel.pixels = texels.pixels;
        cel.pixel_bytes = texels.bytes;
    }
    draw_cel(&cel, m, inst, quad);
}

uint8_t draw_entry(ModelInstance* inst, uint8_t* under_aim, uint32_t* look, Fixed range, int flash) {
    // These flags come from the level of detail chosen by the previous draw, since the prepare
    // step makes the new choice only afterwards. The sprite path does not look at the look word.
    if (inst->flags & INSTANCE_SINGLE_SPRITE) {
        const uint8_t drawn = model_prepare_sprite_view(inst, under_aim, range);
        if (drawn) model_draw_sprite(inst);
        return drawn;
    }
    if (!model_prepare_view(inst, under_aim, range)) return 0;
    model_sort_faces(inst);
    // The flash wins over the frozen look. Its bit is cleared only once the view was prepared, so
    // a hit on an instance out of view still flashes when it next comes into view. With
    // MODEL_LOOK_NO_FLASH set the hit bit stays as it is.
    if ((*look & MODEL_LOOK_HIT) && !(*look & MODEL_LOOK_NO_FLASH)) {
        model_draw_flash(inst, FLASH_MATERIALS[flash]);
        *look &= ~MODEL_LOOK_HIT;
    } else if (*look & MODEL_LOOK_FROZEN) {
        model_draw_frozen(inst);
    } else {
        model_draw_faces(inst);
    }
    return 1;
}

}  // namespace

uint8_t model_draw(ModelInstance* inst, uint8_t* under_aim, uint32_t* look) {
    return draw_entry(inst, under_aim, look, MODEL_DRAW_RANGE, 0);
}

uint8_t model_draw_far(ModelInstance* inst, uint8_t* under_aim, uint32_t* look) {
    return draw_entry(inst, under_aim, look, MODEL_DRAW_RANGE_FAR, 0);
}

// Between the ends the index is 16 * a / b, rounded down: 30 of 100 gives 480 / 100 = 4. The two
// tests also keep the division from meeting a zero or negative b, because a positive a is then at
// least b. The product is 64-bit so that a large a cannot overflow.
int model_damage_flash_index(int32_t a, int32_t b) {
    if (a <= 0) return 0;
    if (a >= b) return FLASH_LAST;
    return static_cast<int>(int64_t{16} * a / b);
}

uint8_t model_draw_with_damage_flash(ModelInstance* inst, uint8_t* under_aim, uint32_t* look, int32_t a, int32_t b) {
    return draw_entry(inst, under_aim, look, MODEL_DRAW_RANGE, model_damage_flash_index(a, b));
}

void model_draw_faces(ModelInstance* inst) { draw_in_order(inst, false); }

void model_draw_frozen(ModelInstance* inst) { draw_in_order(inst, true); }

// Fills each visible face with the one given material and ignores the face's own. The normal still
// counts, so the flash keeps the model's shading if the material is lit. Animations step here too,
// so a flash does not hold them back.
void model_draw_flash(ModelInstance* inst, const ModelMaterial& material) {
    FaceDrawContext ctx = context_for(*inst);
    if (inst->flags & INSTANCE_ANIMATED_MATERIALS) model_advance_anim(inst);
    const ModelFaceOrder& order = order_of(*inst);
    for (int32_t k = 0; k < order.count; ++k) {
        ctx.face = &inst->model->faces[order.face[k]];
        model_setup_face(&ctx);
        if (!ctx.visible) continue;
        fog_level = inst->fade_level;
        canvas_draw_flat_quad(low_half(model_lit_colour(ctx.normal, material)), &ctx.quad);
    }
}

void model_setup_face(FaceDrawContext* ctx) {
    // The context is reused from face to face, so the last face's result must go first; an unknown
    // face type then stays invisible.
    ctx->visible = false;
    switch (ctx->face->type) {
        case FACE_QUAD:
        case FACE_QUAD_ALSO: setup_quad(ctx); break;
        case FACE_BEAM:
        case FACE_BEAM_ALSO: setup_beam(ctx); break;
        default:
            if (face_is_sprite(ctx->face->type)) setup_sprite(ctx);
            break;
    }
}

void model_shade_face(const ModelInstance& inst, FaceDrawContext* ctx) {
    const uint8_t index = ctx->face->material;
    // A face whose material index lies beyond the model's list is skipped.
    if (index >= inst.model->material_count) return;
    const ModelMaterial& m = inst.model->materials[index];
    // May be null, for an unanimated model or a material beyond the state array; the animated
    // kinds then show frame 0.
    const MaterialAnimState* s = model_material_state(inst, index);
    const ScreenQuad& quad = ctx->quad;
    switch (material_kind(m)) {
        case MATERIAL_FLAT:
            fog_level = inst.fade_level;
            canvas_draw_flat_quad(low_half(model_lit_colour(ctx->normal, m)), &quad);
            break;
        case MATERIAL_COLOUR_ANIM:
            if (m.colours == nullptr || m.colours->count <= 0) break;
            fog_level = inst.fade_level;
            canvas_draw_flat_quad(m.colours->frames[anim_frame_index(s ? s->frame : 0, m.colours->count)].colour,
                                  &quad);
            break;
        case MATERIAL_RAMP: {
            fog_level = inst.fade_level;
            const MixPair flags = {m.word0, 0};
            cel_draw_colour_strip(&quad, &flags, m.ramp, MODEL_RAMP_ENTRIES, model_ramp_index(*ctx));
            break;
        }
        case MATERIAL_TEXTURE: draw_cel(m.cel, m, inst, quad); break;
        case MATERIAL_TEXTURE_LOD:
            if (m.cel_count <= 0) break;
            if (material_unfogged(m)) {
                cel_draw_lod_own_mix(m.cels, m.cel_count, &quad);
            } else {
                fog_level = inst.fade_level;
                const MixPair mix = {m.word0, 0};
                cel_draw_lod(m.cels, m.cel_count, &quad, &mix);
            }
            break;
        case MATERIAL_TEXTURE_ANIM: shade_animated_texture(m, s, inst, quad); break;
        default: break;
    }
}

// Starts from the colour in the upper half of word2 and adds the one in the lower half of word3,
// weighted by how far the normal turns to the light. A material without light bits, or a face
// turned away from the light, keeps the base colour.
uint32_t model_lit_colour(const Vec3& normal, const ModelMaterial& m) {
    const uint16_t base = static_cast<uint16_t>(m.word2 >> 16);
    if ((m.word0 & MATERIAL_LIGHT_MASK) == 0) return pixel_pair(base);
    const Fixed d = vec3_dot(render_buffers.light, normal);
    if (d <= 0) return pixel_pair(base);
    int32_t acc[3];
    rgb555_unpack(base, acc);
    rgb555_accumulate(static_cast<uint16_t>(m.word3), d, acc);
    // Packing clamps each channel, since base and light together can exceed what five bits hold.
    return pixel_pair(rgb555_pack_clamped(acc));
}

// Finds the angle of the light around the face's first edge, measured from the side that faces the
// viewer. It builds a frame of three perpendicular axes: the edge e, the view vector with its part
// along e removed (w), and their cross product c. The light is moved into that frame, and its part
// along the edge is ignored. Each case without a usable angle gives the middle entry, 16.
int32_t model_ramp_index(const FaceDrawContext& ctx) {
    const uint8_t type = ctx.face->type;
    if (type != FACE_QUAD && type != FACE_QUAD_ALSO && type != FACE_BEAM && type != FACE_BEAM_ALSO) {
        return RAMP_INDEX_FLAT;
    }
    const Vec3* vb = render_buffers.vertices;
    const uint8_t* v = ctx.face->vertex;
    Vec3 e = {wrap_sub(vb[v[0]].x, vb[v[1]].x), wrap_sub(vb[v[0]].y, vb[v[1]].y), wrap_sub(vb[v[0]].z, vb[v[1]].z)};
    const Fixed length = vec3_length_fast(e);
    // Both ends coincide, so there is no direction and no reciprocal to take.
    if (length <= 0) return RAMP_INDEX_FLAT;
    vec3_scale(fix_recip(length), &e);
    Vec3 w;
    vec3_add_scaled(ctx.view_vector, e, wrap_neg(vec3_dot(ctx.view_vector, e)), &w);
    const Fixed across = vec3_length_fast(w);
    // The viewer looks straight along the edge, which leaves nothing of the view vector across it.
    if (across <= 0) return RAMP_INDEX_FLAT;
    vec3_scale(fix_recip(across), &w);
    Vec3 c;
    vec3_cross(w, e, &c);
    Mat33 frame = {{w, e, c}};
    mat33_transpose(&frame);
    Vec3 l;
    mat33_transform(frame, render_buffers.light, &l);
    if (l.x == 0 && l.z == 0) return RAMP_INDEX_FLAT;
    return ((fix_atan2(l.x, l.z) + RAMP_ANGLE_OFFSET) >> RAMP_ANGLE_SHIFT) & RAMP_INDEX_MASK;
}

// The short form of model_prepare_view for a model with one sprite face: no normals and no face
// order, just the centre in slot 0, the sizes and the projected radius. model_fade_and_lod must
// run first, since it decides which model the lists are read from.
uint8_t model_prepare_sprite_view(ModelInstance* inst, uint8_t* under_aim, Fixed range) {
    *under_aim = 0;
    RenderBuffers& b = render_buffers;
    if (inst->model == nullptr || !render_buffers_ready() || !model_fade_and_lod(inst, range)) return 0;
    const uint8_t code = view_sphere_visible(inst->view_centre, inst->radius);
    b.codes[0] = code;
    if (code != VIS_IN) return 0;
    b.vertices[0] = inst->view_centre;
    const ModelHeader& model = *inst->model;
    const int32_t frame = model_frame_index(model, inst->frame);
    const ModelSpriteSizeList& sizes = *model.sprite_size_lists[frame];
    const ModelVertexList& vertices = *model.vertex_lists[frame];
    if (sizes.count > 0) {
        // Only the sprite's own vertex is needed for its depth.
        const int32_t points = vertices.count >= 2 ? 2 : 1;
        if (points == 2) vec3_array_transform(inst->object_to_camera, vertices.v + 1, b.vertices + 1, 1);
        view_project_sizes(b.vertices, points, sizes.entries, b.sizes, sizes.count);
    }
    // A sprite is placed on its projected centre, so without one it is not drawn, whereas
    // model_prepare_view carries on in that case.
    if (view_project_point(inst->radius, &b.projected_radius, inst->view_centre, &b.screen[0]) == VIS_NEAR) return 0;
    const Vec2 centre = {b.screen[0].x, b.screen[0].y};
    *under_aim = int64_t{b.projected_radius} + AIM_MARGIN > vec2_distance_approx(centre, aim_point());
    return 1;
}

void model_draw_sprite(ModelInstance* inst) {
    if (inst->flags & INSTANCE_ANIMATED_MATERIALS) model_advance_anim(inst);
    const ModelHeader& model = *inst->model;
    // The prepare step may have just switched to the other level of detail, whose model need not
    // be a single sprite.
    if (model.face_count < 1 || !face_is_sprite(model.faces[0].type)) return;
    FaceDrawContext ctx{};
    Angle yaw = 0, pitch = 0;
    camera_get_angles(&yaw, &pitch, &ctx.roll);
    ctx.face = &model.faces[0];
    // The sprite sits on slot 0, the model's centre, whichever vertex its face names.
    sprite_quad(&ctx, point(0));
    ctx.view_vector = toward_eye(render_buffers.vertices[0]);
    face_the_eye(&ctx);
    ctx.visible = true;
    model_shade_face(*inst, &ctx);
}

/*
 * Defines the one render_frame object that the header's users share.
 */
#include "render/frame/render_frame.h"

RenderFrame render_frame = {};

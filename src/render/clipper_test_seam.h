// Test seam of the vertex pipeline: the clipper's steps behind preparePolygon, for the
// clipper tests. Primitive handlers clip only through preparePolygon (vertex_pipeline.h).
#pragma once

#include <cstdint>

#include "render/vertex_pipeline.h"

// The clipper behind preparePolygon.
uint32_t clipPolygon(CardVertex* const* list, uint32_t count);
// General outcode of one vertex against the clip window.
uint32_t outcodeOf(const CardVertex& v);
// A new pool vertex where the segment prev-cur meets `edge`.
CardVertex* interpolateVertex(const CardVertex& prev, const CardVertex& cur, uint32_t edge);

/*
 * Defines the single held-quad slot, empty at start; holding another quad overwrites it.
 */
#include "render/held_quad.h"

HeldQuad heldQuad;

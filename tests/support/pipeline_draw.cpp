/*
 * Draws one flat quad through the shared working vertices and render state. Positions must be in
 * place before set-up, and colours go into listQuad before preparePolygon clips it.
 */
#include "support/pipeline_draw.h"

#include "render/render_state.h"
#include "render/vertex_pipeline.h"

uint32_t drawUntexturedQuad(const int16_t (&xy)[8], uint32_t commandColour) {
  for (int i = 0; i < 4; ++i) {
    workVertices[i].x = xy[2 * i];
    workVertices[i].y = xy[2 * i + 1];
  }
  setupVertices4();
  renderState.primTextured = false;
  renderState.primGouraud = false;
  renderState.primSprite = false;
  setPrimitiveFlags(0);
  applyRenderState(0, 1);
  for (CardVertex* v : listQuad) v->colour = renderState.tileColour(commandColour);
  const uint32_t n = preparePolygon(listQuad, 4);
  if (n != 0) drawPolygon(n);
  return n;
}

/* An XVideo stand-in for the peer benchmark: Xvfb has no XVideo adaptor, and the peer
 * plugin quits without one. Preloaded, this library answers the XVideo calls the peer makes
 * with one adaptor of one port that takes 32-bit RGB images, and throws every image away.
 * The shared-memory attach of those images is answered here too (an X server in a container
 * may refuse it). Written against the public Xvlib interface; nothing reaches the server. */
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xvlib.h>
#include <stdlib.h>
#include <string.h>

enum { kPort = 0x4B53, kRgb32 = 0x3 };

int XvQueryExtension(Display* d, unsigned* version, unsigned* revision, unsigned* request,
                     unsigned* event, unsigned* error) {
  (void)d;
  *version = 2;
  *revision = 2;
  *request = *event = *error = 0;
  return Success;
}

int XvQueryAdaptors(Display* d, Window w, unsigned* count, XvAdaptorInfo** info) {
  (void)d;
  (void)w;
  XvAdaptorInfo* a = calloc(1, sizeof *a);
  XvFormat* f = calloc(1, sizeof *f);
  if (!a || !f) {
    free(a);
    free(f);
    *count = 0;
    *info = NULL;
    return BadAlloc;
  }
  a->base_id = kPort;
  a->num_ports = 1;
  a->type = XvInputMask | XvImageMask;
  a->name = strdup("stand-in");
  a->num_formats = 1;
  f->depth = 24;
  a->formats = f;
  *count = 1;
  *info = a;
  return Success;
}

void XvFreeAdaptorInfo(XvAdaptorInfo* info) {
  if (!info) return;
  free(info->name);
  free(info->formats);
  free(info);
}

XvImageFormatValues* XvListImageFormats(Display* d, XvPortID port, int* count) {
  (void)d;
  (void)port;
  XvImageFormatValues* f = calloc(1, sizeof *f);
  if (!f) {
    *count = 0;
    return NULL;
  }
  f->id = kRgb32;
  f->type = XvRGB;
  f->byte_order = LSBFirst;
  memcpy(f->guid, "RGB32 stand-in..", 16);
  f->bits_per_pixel = 32;
  f->format = XvPacked;
  f->num_planes = 1;
  f->depth = 24;
  f->red_mask = 0xFF0000;
  f->green_mask = 0x00FF00;
  f->blue_mask = 0x0000FF;
  *count = 1;
  return f; /* the caller gives it back with XFree, which is free */
}

XvAttribute* XvQueryPortAttributes(Display* d, XvPortID port, int* count) {
  (void)d;
  (void)port;
  *count = 0;
  return NULL;
}

int XvGetPortAttribute(Display* d, XvPortID port, Atom a, int* value) {
  (void)d;
  (void)port;
  (void)a;
  *value = 0;
  return Success;
}

int XvSetPortAttribute(Display* d, XvPortID port, Atom a, int value) {
  (void)d;
  (void)port;
  (void)a;
  (void)value;
  return Success;
}

int XvGrabPort(Display* d, XvPortID port, Time t) {
  (void)d;
  (void)port;
  (void)t;
  return Success;
}

int XvUngrabPort(Display* d, XvPortID port, Time t) {
  (void)d;
  (void)port;
  (void)t;
  return Success;
}

/* One block: the image record, its pitch and offset, then (when asked) the pixels. */
static XvImage* makeImage(int id, char* data, int width, int height, int withPixels) {
  const size_t size = (size_t)width * (size_t)height * 4;
  XvImage* image = calloc(1, sizeof(XvImage) + 2 * sizeof(int) + (withPixels ? size : 0));
  if (!image) return NULL;
  int* numbers = (int*)(image + 1);
  image->id = id;
  image->width = width;
  image->height = height;
  image->data_size = (int)size;
  image->num_planes = 1;
  image->pitches = numbers;
  image->offsets = numbers + 1;
  numbers[0] = width * 4;
  numbers[1] = 0;
  image->data = data ? data : (withPixels ? (char*)(numbers + 2) : NULL);
  return image;
}

XvImage* XvCreateImage(Display* d, XvPortID port, int id, char* data, int width, int height) {
  (void)d;
  (void)port;
  return makeImage(id, data, width, height, data == NULL);
}

XvImage* XvShmCreateImage(Display* d, XvPortID port, int id, char* data, int width, int height,
                          XShmSegmentInfo* shm) {
  (void)d;
  (void)port;
  (void)shm;
  return makeImage(id, data, width, height, 0);
}

int XvPutImage(Display* d, XvPortID port, Drawable to, GC gc, XvImage* image, int sx, int sy,
               unsigned sw, unsigned sh, int dx, int dy, unsigned dw, unsigned dh) {
  (void)d; (void)port; (void)to; (void)gc; (void)image; (void)sx; (void)sy; (void)sw;
  (void)sh; (void)dx; (void)dy; (void)dw; (void)dh;
  return Success;
}

int XvShmPutImage(Display* d, XvPortID port, Drawable to, GC gc, XvImage* image, int sx, int sy,
                  unsigned sw, unsigned sh, int dx, int dy, unsigned dw, unsigned dh,
                  Bool sendEvent) {
  (void)d; (void)port; (void)to; (void)gc; (void)image; (void)sx; (void)sy; (void)sw;
  (void)sh; (void)dx; (void)dy; (void)dw; (void)dh; (void)sendEvent;
  return Success;
}

int XvStopVideo(Display* d, XvPortID port, Drawable to) {
  (void)d;
  (void)port;
  (void)to;
  return Success;
}

Bool XShmAttach(Display* d, XShmSegmentInfo* shm) {
  (void)d;
  (void)shm;
  return True;
}

Bool XShmDetach(Display* d, XShmSegmentInfo* shm) {
  (void)d;
  (void)shm;
  return True;
}

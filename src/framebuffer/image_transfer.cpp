#include "framebuffer/image_transfer.h"

ImageTransferState imageTransfer;

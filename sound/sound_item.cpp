/*
 * Defines the virtual destructor through which items are destroyed by base pointer.
 */
#include "sound/sound_item.h"

CSoundItem::~CSoundItem() = default;

#include "dialogs/icon_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initIconsResource() {
  Q_INIT_RESOURCE(icons);
}

void loadIconResources() {
  static const bool loaded = (initIconsResource(), true);
  (void)loaded;
}

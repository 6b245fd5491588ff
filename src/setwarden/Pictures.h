#pragma once

#include <QIcon>

// The pictures of the settings utility, drawn rather than shipped as files.
namespace SetwardenPictures {
QIcon windowIcon();
QIcon backupPicture();
QIcon compactPicture();
} // namespace SetwardenPictures

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The work of the Access reader process: opens the file with libmdb and hands over, as frames
// (AccessFrames.h), its format and user tables, then each wanted table that the file holds (found
// without regard to case, in the order asked): its columns, its rows, its end. What cannot be read
// ends the stream with a Failed or NotAccess frame. write may throw to stop the stream.
void streamAccessFile(const QString& path, const QStringList& wanted,
                      const std::function<void(const QByteArray&)>& write);

#pragma once

#include <QIcon>
#include <QList>

// The pictures of the buttons. Large (32 x 32), by index: 0 Add, 1 Delete, 2 Save, 3 Print, 4 Close,
// 10 Cancel (5 to 9 unused). Small (16 x 16): 0 plain tool button, 1 Remove Document, 2 Add Document.
namespace ImageLists {
enum Large
{
    AddImage = 0,
    DeleteImage = 1,
    SaveImage = 2,
    PrintImage = 3,
    CloseImage = 4,
    CancelImage = 10,
    LargeCount = 11,
};
enum Small
{
    ToolImage = 0,
    RemoveDocumentImage = 1,
    AddDocumentImage = 2,
    SmallCount = 3,
};
QList<QIcon> makeLarge();
QList<QIcon> makeSmall();
// The picture of the roll program itself: a red badge with a white cross.
QIcon programIcon();
} // namespace ImageLists

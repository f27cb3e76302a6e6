#pragma once

class QApplication;

namespace bmpview {

// What bmpview sets up once its application object exists: the converters' set-up (Hungarian
// dialogs and boxes, no settings file of Qt's) and its own icon and desktop entry.
void setUpViewer(QApplication &application);

} // namespace bmpview

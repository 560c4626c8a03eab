// A logic file that breaks the folder matrix in every way the check knows (the last by a relative path).
#include <QLabel>
#include "platform/qt/QtDisplay.h"
#include "ui/PlayerWindow.h"
#include <QtWidgets/QDialog>
#include "platform/JpegCodec.h"
#include <QImage>
#include "../platform/qt/QtDisplay.h"

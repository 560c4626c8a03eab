#pragma once
// The network album maker "制作网络相册": a network template, a photo folder with its crop table
// and an optional MP3 or WAV song become NP/<name>.nsc_; rules in tools/AlbumMaker.

#include "tools/AlbumMaker.h"

#include <QDialog>

#include <functional>

class QLineEdit;

namespace kalimo::ui {

class NetworkAlbumDialog : public QDialog {
    Q_OBJECT
public:
    explicit NetworkAlbumDialog(std::filesystem::path programDir, QWidget* parent = nullptr);

    // Asks "找不到图片尺寸文件, 是否要配置尺寸?" when the folder has no crop table.
    void setPhotoDirectory(const QString& dir);

    // Replaceable for scripted use: a Yes/No question (true = Yes).
    std::function<bool(const QString&)> ask;

public slots:
    void make();
    void configureCrops();

private:
    void message(const QString& text);

    std::filesystem::path programDir_;
    QLineEdit* template_;
    QLineEdit* photoDir_;
    QLineEdit* music_;
    QLineEdit* name_;
};

}  // namespace kalimo::ui

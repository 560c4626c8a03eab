#pragma once
// The album maker "制作相册屏保": template, photo folder (processed, then the crop configurator),
// song (tried by the check process), caption file and album name; "制 作" runs the make steps of
// tools/AlbumMaker.

#include "tools/AlbumMaker.h"
#include "tools/PhotoBatch.h"

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kalimo::ui {

class AlbumMakerDialog : public QDialog {
    Q_OBJECT
public:
    AlbumMakerDialog(std::filesystem::path albumDir, std::filesystem::path programDir, Process& process,
                     Clock& clock, QWidget* parent = nullptr);

    void setTemplate(const QString& file);     // and proposes the album name
    void setPhotoDirectory(const QString& dir, bool prepare = true);
    void setMusic(const QString& file);        // and starts the song check
    void setCaptionFile(const QString& file);
    PhotoOrder photoOrder() const;
    void setPhotoOrder(PhotoOrder order);  // as if chosen: a prepared folder's table follows
    AlbumSongCheck& songCheck() { return songCheck_; }

    // Replaceable for scripted use: the overwrite question (true = Yes).
    std::function<bool(const QString&)> askOverwrite;

signals:
    void albumMade(const QString& file);

public slots:
    void make();

private:
    void message(const QString& text);
    // The chosen order given to a prepared photo folder's table at once.
    void applyPhotoOrder();
    void preparePhotos(const QString& dir);
    // The photos of the folder that were not used, each with its reason; nothing when all were.
    void showSkippedPhotos(const std::vector<PhotoRow>& rows);

    std::filesystem::path albumDir_, programDir_;
    AlbumSongCheck songCheck_;
    QLineEdit* template_;
    QLineEdit* photoDir_;
    QLineEdit* music_;
    QLineEdit* name_;
    QLineEdit* captions_;
    QComboBox* order_;
    QTimer* poll_;
};

}  // namespace kalimo::ui

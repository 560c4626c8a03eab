#pragma once
// The program-shortcut windows: the list manager "程序管理", the add dialog "添加程序快捷方式",
// the search window and the main window's page "系统管理". Their rules live in launcher/.

#include "core/ConfigStore.h"
#include "core/Process.h"
#include "launcher/ListManager.h"
#include "launcher/ShortcutJobs.h"
#include "ui/ThemeDialogs.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QVBoxLayout;

namespace kalimo::ui {

// "添加程序快捷方式".
class AddShortcutDialog : public QDialog {
    Q_OBJECT
public:
    AddShortcutDialog(int mode, QWidget* parent = nullptr);
    void setKind(launcher::AddKind kind);  // "程序/文档" or "文件夹": clears the path
    void setName(const QString& name);
    void setPath(const QString& path);     // as "浏览" does: the name follows the file's
    bool confirm();                        // "确 定"
    QString name() const;
    QString path() const;
    MessageSink message = defaultMessageSink();

private:
    int mode_;
    launcher::AddKind kind_ = launcher::AddKind::ProgramOrDocument;
    QRadioButton* program_ = nullptr;
    QRadioButton* folder_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* path_ = nullptr;
};

// The small window shown while a search or the drive list runs; "取 消" asks the job to stop
// and the window closes once the job reports its end.
class ShortcutSearchDialog : public QDialog {
    Q_OBJECT
public:
    ShortcutSearchDialog(launcher::ShortcutJobs& jobs, const QString& text, QWidget* parent = nullptr);
    void cancel();

private:
    void tick();
    launcher::ShortcutJobs& jobs_;
    QLabel* elapsed_ = nullptr;
    QElapsedTimer clock_;
    QTimer* timer_ = nullptr;
};

// "程序管理" in its three modes.
class ListManagerDialog : public QDialog {
    Q_OBJECT
public:
    ListManagerDialog(int mode, ConfigStore& config, launcher::ShortcutJobs* jobs,
                      std::vector<launcher::ShortcutRecord> systemRecords, QWidget* parent = nullptr);
    launcher::ListManager& model() { return model_; }
    QTreeWidget* list() const { return list_; }
    void confirm();  // "确 定"
    void search();   // "搜索已安装程序"

private:
    void fill(int select);
    void move(std::size_t (launcher::ListManager::*step)(std::size_t));
    ConfigStore& config_;
    launcher::ShortcutJobs* jobs_;
    launcher::ListManager model_;
    QTreeWidget* list_ = nullptr;
};

// The page "系统管理": system programs, user programs, drives and documents, and the five tools.
class SystemPage : public QWidget {
    Q_OBJECT
public:
    struct Tools {
        std::function<void()> albumMaker, themeManager, imageConverter, photoCaptions;
        std::filesystem::path dataFolder;
    };
    SystemPage(ConfigStore& config, launcher::ShortcutJobs& jobs, Process& process, Tools tools,
               QWidget* parent = nullptr);
    // Builds the three sections from the configuration (and the drive list first when REFRESH asks).
    void rebuild();
    void openManager(int mode);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* section(int number);
    ConfigStore& config_;
    launcher::ShortcutJobs& jobs_;
    Process& process_;
    Tools tools_;
    QVBoxLayout* sections_ = nullptr;
    bool refreshedOnce_ = false;
};

}  // namespace kalimo::ui

#include "ui/ShortcutDialogs.h"
#include "ui/OpenNotice.h"

#include "launcher/DesktopEntries.h"
#include "launcher/SystemTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kalimo::ui {

namespace fs = std::filesystem;
using namespace launcher;

namespace {

QString toQt(const std::string& text) { return QString::fromStdString(text); }

void paintBackground(QWidget* w) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

// Converts the design's "text|pattern|…|" filters to Qt's.
QString qtFilter(const std::string& filter) {
    QStringList parts = toQt(filter).split('|', Qt::SkipEmptyParts), out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        out << parts[i] + " (" + pattern + ")";
    }
    return out.join(";;");
}

bool drawable(const QIcon& icon) { return !icon.isNull() && !icon.pixmap(32, 32).isNull(); }

// For a program whose own icon is not there (no icon theme, a name no theme knows, a file gone).
QIcon genericProgramIcon() {
    const QIcon themed = QIcon::fromTheme("application-x-executable");
    return drawable(themed) ? themed : QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QIcon iconFor(const ShortcutRecord& record) {
    if (record.iconSource == 1) {
        const std::size_t index = std::size_t(record.iconY / 32) * 20 + std::size_t(record.iconX / 32);
        const auto table = systemTable();
        if (index < table.size())
            if (const QIcon icon = QIcon::fromTheme(table[index].iconName); drawable(icon)) return icon;
        return genericProgramIcon();
    }
    const QFileInfo info(toQt(record.command));
    if (info.isDir()) return QIcon::fromTheme("folder", QFileIconProvider().icon(QFileIconProvider::Folder));
    if (info.suffix() == "desktop") {
        if (auto entry = readDesktopEntry(record.command); entry && !entry->icon.empty()) {
            const QString name = toQt(entry->icon);
            // An absolute path names a picture; anything else is a theme icon name.
            const QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
            if (drawable(icon)) return icon;
        }
        return genericProgramIcon();
    }
    if (info.exists()) return QFileIconProvider().icon(info);
    return genericProgramIcon();
}

// The first filter of the program browse: folders, desktop entries and executable files; the
// other filter shows every file.
class ProgramFilter : public QSortFilterProxyModel {
public:
    bool programsOnly = true;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (!programsOnly) return true;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return browseShowsAsProgram(info.fileName().toStdString(), info.isDir(), info.isFile() && info.isExecutable());
    }
};

QString browseProgram(QWidget* parent, int mode) {
    QFileDialog dialog(parent, "添加程序快捷方式");
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = qtFilter(addFileFilter(mode)).split(";;");
    dialog.setNameFilters(filters);
    if (mode != 3) {
        // The executable bit is no name pattern: Qt's own dialog with a filter of ours.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* filter = new ProgramFilter;
        dialog.setProxyModel(filter);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [filter, first = filters.value(0)](const QString& chosen) {
            filter->programsOnly = chosen == first;
            filter->invalidate();
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

AddShortcutDialog::AddShortcutDialog(int mode, QWidget* parent) : QDialog(parent), mode_(mode) {
    setObjectName("addShortcutDialog");
    setWindowTitle("添加程序快捷方式");
    paintBackground(this);
    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    program_ = new QRadioButton("程序/文档", this);
    program_->setObjectName("kindProgram");
    program_->setChecked(true);
    folder_ = new QRadioButton("文件夹", this);
    folder_->setObjectName("kindFolder");
    kinds->addWidget(program_);
    kinds->addWidget(folder_);
    layout->addLayout(kinds);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("程序名:", this), 0, 0);
    name_ = new QLineEdit(this);
    name_->setObjectName("name");
    grid->addWidget(name_, 0, 1);
    grid->addWidget(new QLabel("路径:", this), 1, 0);
    path_ = new QLineEdit(this);
    path_->setObjectName("path");
    grid->addWidget(path_, 1, 1);
    auto* browse = new QPushButton("浏览", this);
    browse->setObjectName("browse");
    grid->addWidget(browse, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("确 定", this);
    ok->setObjectName("ok");
    auto* cancel = new QPushButton("取 消", this);
    cancel->setObjectName("cancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(program_, &QRadioButton::clicked, this, [this] { setKind(AddKind::ProgramOrDocument); });
    connect(folder_, &QRadioButton::clicked, this, [this] { setKind(AddKind::Folder); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = kind_ == AddKind::Folder
                                   ? QFileDialog::getExistingDirectory(this, "请选择文件夹")
                                   : browseProgram(this, mode_);
        if (!chosen.isEmpty()) setPath(chosen);
    });
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AddShortcutDialog::setKind(AddKind kind) {
    kind_ = kind;
    program_->setChecked(kind == AddKind::ProgramOrDocument);
    folder_->setChecked(kind == AddKind::Folder);
    path_->clear();
}

void AddShortcutDialog::setName(const QString& name) { name_->setText(name); }

void AddShortcutDialog::setPath(const QString& path) {
    path_->setText(path);
    if (kind_ == AddKind::ProgramOrDocument) name_->setText(toQt(proposedName(path.toStdString())));
    else name_->setText(QFileInfo(path).fileName());
}

QString AddShortcutDialog::name() const { return name_->text(); }
QString AddShortcutDialog::path() const { return path_->text(); }

bool AddShortcutDialog::confirm() {
    if (auto check = checkAddShortcut(kind_, name_->text().toStdString(), path_->text().toStdString())) {
        message(this, toQt(check->message));
        (check->focus == "name" ? name_ : path_)->setFocus();
        return false;
    }
    accept();
    return true;
}

ShortcutSearchDialog::ShortcutSearchDialog(ShortcutJobs& jobs, const QString& text, QWidget* parent)
    : QDialog(parent), jobs_(jobs) {
    setObjectName("shortcutSearchDialog");
    setWindowTitle("提示");
    paintBackground(this);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setObjectName("text");
    layout->addWidget(label);
    elapsed_ = new QLabel("用时：00:00", this);
    elapsed_->setObjectName("elapsed");
    layout->addWidget(elapsed_);
    auto* cancelButton = new QPushButton("取 消", this);
    cancelButton->setObjectName("cancel");
    layout->addWidget(cancelButton, 0, Qt::AlignRight);
    connect(cancelButton, &QPushButton::clicked, this, &ShortcutSearchDialog::cancel);
    clock_.start();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &ShortcutSearchDialog::tick);
    timer_->start(100);
}

void ShortcutSearchDialog::cancel() { jobs_.cancel(); }

void ShortcutSearchDialog::tick() {
    const qint64 seconds = clock_.elapsed() / 1000;
    elapsed_->setText(QString("用时：%1:%2").arg(seconds / 60, 2, 10, QChar('0')).arg(seconds % 60, 2, 10, QChar('0')));
    if (jobs_.finished()) accept();
}

ListManagerDialog::ListManagerDialog(int mode, ConfigStore& config, ShortcutJobs* jobs,
                                     std::vector<ShortcutRecord> systemRecords, QWidget* parent)
    : QDialog(parent), config_(config), jobs_(jobs),
      model_(mode, readSectionTexts(config, sectionFor(mode)), std::move(systemRecords)) {
    setObjectName("listManagerDialog");
    setWindowTitle(toQt(model_.caption()));
    paintBackground(this);
    resize(420, 460);
    auto* layout = new QHBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName("rows");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({"选择", "程序", "路径"});
    list_->setColumnWidth(0, 45);
    list_->setColumnWidth(1, 230);
    list_->setColumnHidden(2, true);
    layout->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    connect(button("移至顶部", "moveTop"), &QPushButton::clicked, this, [this] { move(&ListManager::moveTop); });
    connect(button("上移", "moveUp"), &QPushButton::clicked, this, [this] { move(&ListManager::moveUp); });
    connect(button("下移", "moveDown"), &QPushButton::clicked, this, [this] { move(&ListManager::moveDown); });
    connect(button("移至最后", "moveBottom"), &QPushButton::clicked, this, [this] { move(&ListManager::moveBottom); });
    if (model_.canAdd())
        connect(button("添加", "add"), &QPushButton::clicked, this, [this] {
            AddShortcutDialog dialog(model_.mode(), this);
            if (dialog.exec() != QDialog::Accepted) return;
            model_.add(dialog.name().toStdString(), dialog.path().toStdString());
            fill(int(model_.rows().size()) - 1);
        });
    if (model_.canSearch() && jobs_) connect(button("搜索已安装程序", "search"), &QPushButton::clicked, this, [this] { search(); });
    buttons->addStretch();
    connect(button("确 定", "ok"), &QPushButton::clicked, this, [this] { confirm(); });
    connect(button("取 消", "cancel"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0) model_.setChecked(std::size_t(list_->indexOfTopLevelItem(item)), item->checkState(0) == Qt::Checked);
    });
    fill(-1);
}

void ListManagerDialog::fill(int select) {
    QSignalBlocker block(list_);
    list_->clear();
    for (const auto& row : model_.rows()) {
        auto* item = new QTreeWidgetItem({QString(), toQt(row.name), toQt(row.path)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        list_->addTopLevelItem(item);
    }
    if (select >= 0 && select < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(select));
}

void ListManagerDialog::move(std::size_t (ListManager::*step)(std::size_t)) {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0) return;
    fill(int((model_.*step)(std::size_t(row))));
}

void ListManagerDialog::confirm() {
    model_.confirm(config_);
    accept();
}

void ListManagerDialog::search() {
    if (!jobs_ || !jobs_->requestSearch()) return;  // one search at a time
    ShortcutSearchDialog dialog(*jobs_, "搜索中，请稍候...", this);
    dialog.exec();
    const SearchOutcome found = jobs_->lastSearch();
    model_.addSearchResults(found.added);
    model_.addSearchCandidates(found.others);
    jobs_->acknowledge();
    fill(-1);
}

SystemPage::SystemPage(ConfigStore& config, ShortcutJobs& jobs, Process& process, Tools tools, QWidget* parent)
    : QWidget(parent), config_(config), jobs_(jobs), process_(process), tools_(std::move(tools)) {
    setObjectName("systemPage");
    paintBackground(this);
    auto* outer = new QVBoxLayout(this);
    auto* toolRow = new QHBoxLayout;
    struct ToolButton {
        const char* text;
        const char* name;
        std::function<void()> run;
    };
    const ToolButton toolButtons[] = {
        {"相册制作", "albumMaker", tools_.albumMaker},
        {"主题管理", "themeManager", tools_.themeManager},
        {"图片裁剪", "imageConverter", tools_.imageConverter},
        {"相片字幕", "photoCaptions", tools_.photoCaptions},
        {"文件目录", "dataFolder",
         [this] {
             openOrTell(this, tools_.dataFolder.string(), [this](const std::string& t) { return process_.openUrl(t); });
         }},
    };
    for (const auto& t : toolButtons) {
        auto* b = new QPushButton(t.text, this);
        b->setObjectName(t.name);
        b->setEnabled(bool(t.run));
        connect(b, &QPushButton::clicked, this, [run = t.run] { if (run) run(); });
        toolRow->addWidget(b);
    }
    toolRow->addStretch();
    outer->addLayout(toolRow);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    sections_ = new QVBoxLayout(inner);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
    rebuild();
}

QWidget* SystemPage::section(int number) {
    static const char* titles[] = {"系统程序", "用户程序", "文档/目录"};
    auto* box = new QWidget;
    box->setObjectName(QString("section%1").arg(number));
    auto* layout = new QVBoxLayout(box);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QString("<b>%1</b>").arg(titles[number - 1]), box));
    auto* manage = new QPushButton(number == 3 ? "【 管理 】" : "【 整理 】", box);
    manage->setObjectName(QString("manage%1").arg(number));
    manage->setFlat(true);
    connect(manage, &QPushButton::clicked, this, [this, number] { openManager(number); });
    head->addWidget(manage);
    head->addStretch();
    layout->addLayout(head);
    auto* grid = new QGridLayout;
    const int perRow = std::max(1, (width() - 40) / 84);
    int index = 0;
    for (const std::string& text : readSectionTexts(config_, sectionFor(number))) {
        if (text.empty()) continue;
        const ShortcutRecord record = parseShortcut(text);
        auto* button = new QToolButton(box);
        button->setObjectName(QString("shortcut%1_%2").arg(number).arg(index + 1));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(80, 65);
        button->setIconSize(QSize(32, 32));
        button->setIcon(iconFor(record));
        button->setText(toQt(record.name));
        button->setToolTip(toQt(record.command));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, record] { launchShortcut(record, process_); });
        grid->addWidget(button, index / perRow, index % perRow);
        ++index;
    }
    grid->setColumnStretch(perRow, 1);  // icons start at the left, rows fill across the page
    layout->addLayout(grid);
    return box;
}

void SystemPage::rebuild() {
    while (QLayoutItem* item = sections_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int number = 1; number <= 3; ++number) sections_->addWidget(section(number));
    sections_->addStretch();
}

void SystemPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!refreshedOnce_ && refreshRequested(config_) && jobs_.requestDrives()) {
        refreshedOnce_ = true;
        ShortcutSearchDialog dialog(jobs_, "正在搜索已安装软件，请稍候...", this);
        dialog.exec();
        jobs_.acknowledge();
    }
    rebuild();
}

void SystemPage::openManager(int mode) {
    std::vector<ShortcutRecord> system;
    if (mode == 1) system = availableSystemRecords(pathFinder(ShortcutEnvironment::fromEnvironment().pathVariable));
    ListManagerDialog dialog(mode, config_, &jobs_, std::move(system), this);
    if (dialog.exec() == QDialog::Accepted) rebuild();
}

}  // namespace kalimo::ui

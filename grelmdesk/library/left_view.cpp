// The category tree and its label editing.
#include "grelmdesk/library/left_view.h"

#include <QMouseEvent>

#include "grelmdesk/resources/artwork.h"

namespace grelmdesk {
namespace {

// Keeps the category tree and the library in step, with the category's name as the link between
// them. Each item stores its last accepted name under this role beside the visible label, so an
// edit can be told from other item changes and undone if the library refuses it. Deleting and
// renaming ask the library first, and the tree follows only on success.
constexpr int kNameBeforeEdit = Qt::UserRole;

}  // namespace

CLeftView::CLeftView(CImageLibrary& library, QWidget* parent)
    : QTreeWidget(parent), library_(library) {
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setIconSize(QSize(16, 16));
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setContextMenuPolicy(Qt::CustomContextMenu);
  for (int i = 0; i < library_.category_count(); ++i) {
    append_item(*library_.category_name(i));
  }
  // Being queued, the signal arrives after the current handler has finished. Even the first
  // selection, made below, reaches listeners that connect before the event loop next runs.
  connect(this, &QTreeWidget::itemSelectionChanged, this, &CLeftView::left_view_select_changed,
          Qt::QueuedConnection);
  connect(this, &QTreeWidget::itemChanged, this, &CLeftView::label_edited);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { emit context_menu_requested(viewport()->mapToGlobal(at)); });
  if (topLevelItemCount() > 0) {
    setCurrentItem(topLevelItem(0));
  }
}

std::string CLeftView::current_category_name() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? std::string() : selected.front()->text(0).toStdString();
}

void CLeftView::add_category_item(const std::string& name) { setCurrentItem(append_item(name)); }

void CLeftView::delete_selected_category() {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // The library decides first; when it refuses, the item stays.
  if (!selected.isEmpty() && library_.delete_category(selected.front()->text(0).toStdString())) {
    delete selected.front();
  }
}

void CLeftView::begin_renaming() {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (!selected.isEmpty() && (selected.front()->flags() & Qt::ItemIsEditable)) {
    editItem(selected.front());
  }
}

void CLeftView::mousePressEvent(QMouseEvent* event) {
  // A right press selects the item under the pointer before the category menu opens.
  if (event->button() == Qt::RightButton) {
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
      setCurrentItem(item);
    }
  }
  QTreeWidget::mousePressEvent(event);
}

QTreeWidgetItem* CLeftView::append_item(const std::string& name) {
  auto* item = new QTreeWidgetItem();
  const QString text = QString::fromStdString(name);
  item->setIcon(0, category_icon());
  item->setText(0, text);
  // Text and stored name are set before the item joins the tree, so they raise no itemChanged.
  item->setData(0, kNameBeforeEdit, text);
  // Tree items are not editable by default, so the default category stays fixed and
  // begin_renaming() passes it over.
  if (library_.is_not_default(name)) {
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  const QSignalBlocker quiet(this);
  addTopLevelItem(item);
  return item;
}

void CLeftView::label_edited(QTreeWidgetItem* item) {
  const QString old_name = item->data(0, kNameBeforeEdit).toString();
  const QString new_name = item->text(0);
  if (new_name == old_name) {
    return;
  }
  bool renamed = false;
  {
    // Stops the writes below from calling this method again through itemChanged. Only the widget's
    // signals are blocked, not its model's, so the label is still repainted.
    const QSignalBlocker quiet(this);
    // An empty name is turned down here without asking the library; the old label then comes back,
    // as it does after a refusal.
    renamed = !new_name.isEmpty() &&
              library_.rename_category(old_name.toStdString(), new_name.toStdString());
    if (renamed) {
      item->setData(0, kNameBeforeEdit, new_name);
    } else {
      item->setText(0, old_name);
    }
  }
  // Emitted outside the block above, where the blocker would have swallowed it.
  if (renamed) {
    emit category_renamed(old_name.toStdString(), new_name.toStdString());
  }
}

}  // namespace grelmdesk

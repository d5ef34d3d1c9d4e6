// The main window's commands as actions: one action per command id for the main menu, the
// toolbar and the letter menus, and further actions of the same id where a context menu words
// it differently. Enabling and check marks are applied to all of them in one step.
#pragma once

#include <QAction>
#include <functional>
#include <map>
#include <optional>

namespace grelmdesk {

class CommandActions {
 public:
  CommandActions(QObject* owner, std::function<void(int)> run);

  // The command's action, made from its texts on first use.
  QAction* action(int id);
  // Another action of the command, with its own menu text.
  QAction* variant(int id, const QString& text);

  // `checked` answers nothing for commands without a check mark.
  void apply(const std::function<bool(int)>& enabled,
             const std::function<std::optional<bool>(int)>& checked);

 private:
  QAction* make(int id, const QString& text);

  QObject* owner_;
  std::function<void(int)> run_;
  std::map<int, QAction*> primary_;
  std::multimap<int, QAction*> variants_;
};

}  // namespace grelmdesk

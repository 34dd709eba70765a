#pragma once
// MainWindow: the program's top-level window around the map view. This
// form holds the map view with its scene, the layer toggles ("show"
// actions) of the display options on a tool bar and in a "&View" menu, and
// "E&xit". The pages, the dashboard and the map items come with the full
// window.
//
// Contract with the model: the window keeps the DataCenter pointer for its
// whole life; it sets the model's pathway flag from the display option
// `showPathwayCostmap` when it builds the scene and whenever "Show pathway
// costmap" is toggled; its destructor copies the check state of every layer
// toggle into the model's display options before anything else, so the
// model's teardown saves them. Closing the window ends the event loop.
//
// GUI thread only.

#include <QMainWindow>
#include <vector>

class DataCenter;
class QAction;
class QCloseEvent;
class QGraphicsScene;
class QGraphicsView;
struct DisplayOptions;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `dataCenter` is not owned and must outlive the window.
  MainWindow(DataCenter* dataCenter, QWidget* parent);
  ~MainWindow() override;

  QGraphicsView* graphicsView() const { return _graphicsView; }
  QGraphicsScene* scene() const { return _scene; }
  // The layer toggle of a display option (a scene key such as
  // "showPathwayCostmap"); null for any other key.
  QAction* viewAction(const char* key) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void onShowPathwayCostmapActionTriggered(bool checked);

 private:
  struct ViewAction {
    const char* key;
    bool DisplayOptions::*option;
    QAction* action;
  };

  void _setupScene();
  void _restoreViewActions();
  void _saveViewActions();

  DataCenter* _dataCenter;
  QGraphicsScene* _scene = nullptr;
  QGraphicsView* _graphicsView = nullptr;
  std::vector<ViewAction> _viewActions;
};

/*
 * Drives the program's main form as a user would and supplies the values to compare it with.
 * ShownForm builds the global Form1, which the helpers for clicks, dialogs and shown text need.
 * RunCommand clicks a control while a ModalScript answers the windows that the click opens,
 * recording what they showed. The Stored functions take their values from the form's JSON resource
 * instead of the live form, so the two can be checked against each other.
 */
#include "testsupport.h"

#include "memoeditor.h"
#include "qtext.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

ShownForm::ShownForm()
{
    Application->CreateForm(Form1);
    if (!Form1)
        qFatal("the form could not be built");
    Form1->Show();
    if (!QTest::qWaitForWindowExposed(WidgetOf(Form1)))
        qWarning("the window was not exposed");
}

ShownForm::~ShownForm()
{
    delete Form1; // its owner lets go of it
    Form1 = nullptr;
}

ModalScript::ModalScript()
{
    timer_.setInterval(5);
    // A modal window runs its own event loop inside the click that opened it. The timer keeps
    // firing there, so steps run before that click returns.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

ModalScript::~ModalScript() = default;

ModalScript& ModalScript::Then(Step step)
{
    steps_.push_back(std::move(step));
    return *this;
}

void ModalScript::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A window already handled may stay open over several ticks; without the comparison it would
    // use up the next step too.
    if (next_ >= steps_.size() || !modal || modal == handled_ || !modal->isVisible())
        return;
    // Both the window and the index are moved on before the step runs, since the step may spin the
    // event loop and enter Poll again. With two steps, a window opened from inside step 0 thus
    // gets step 1.
    handled_ = modal;
    // The next step may open another modal window; keep polling from inside it.
    steps_[next_++](modal);
}

namespace {

FileDialogSeen Look(QFileDialog* dialog)
{
    FileDialogSeen seen;
    seen.acceptMode = dialog->acceptMode();
    seen.fileMode = dialog->fileMode();
    seen.nameFilters = dialog->nameFilters();
    seen.selectedNameFilter = dialog->selectedNameFilter();
    // This is the object name of the name field in Qt's own dialog. Where it is not found,
    // typedName stays as it was.
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
        seen.typedName = edit->text();
    seen.directory = dialog->directory().absolutePath();
    seen.defaultSuffix = dialog->defaultSuffix();
    seen.confirmOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    seen.sizeGrip = dialog->isSizeGripEnabled();
    seen.title = dialog->windowTitle();
    return seen;
}

QFileDialog* AsFileDialog(QWidget* modal)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog)
        qCritical("expected a file dialog, found %s", modal->metaObject()->className());
    return dialog;
}

} // namespace

ModalScript::Step AcceptFileDialog(const QString& path, FileDialogSeen* seen,
                                   std::function<void()> afterwards)
{
    // The path and the callback are copied into the step, but `seen` is a bare pointer: what it
    // points to must outlive the script.
    return [path, seen, afterwards](QWidget* modal) {
        QFileDialog* dialog = AsFileDialog(modal);
        if (!dialog) {
            // Closing the unexpected window lets the blocked click return, so the test goes on to
            // fail rather than hang.
            modal->close();
            return;
        }
        if (seen)
            *seen = Look(dialog);
        // Typed without the focus, the name would not unselect the file the dialog
        // preselected, and that file would be the answer.
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("the file dialog did not become active");
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->setFocus();
        edit->setText(path);
        // Confirmed from a timer of its own, after this step: a window the dialog opens
        // then (an overwrite question, say) comes to the next step.
        QTimer::singleShot(0, dialog, [dialog, edit, afterwards] {
            // If Return opens another modal window, this call comes back only after that one is
            // answered, so `afterwards` runs last.
            QTest::keyClick(edit, Qt::Key_Return);
            if (dialog->isVisible()) // a folder was typed: the dialog went into it
                dialog->reject();
            if (afterwards)
                afterwards();
        });
    };
}

ModalScript::Step CancelFileDialog(FileDialogSeen* seen)
{
    return [seen](QWidget* modal) {
        QFileDialog* dialog = AsFileDialog(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        if (seen)
            *seen = Look(dialog);
        dialog->reject();
    };
}

ModalScript::Step PressOk(MessageBoxSeen* seen)
{
    return [seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            qCritical("expected a message box, found %s", modal->metaObject()->className());
            modal->close();
            return;
        }
        // Unlike in the file dialog steps, `seen` is required here. Button texts are appended, so
        // a record used twice would hold both boxes' buttons.
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen->buttons += button->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
}

void Click(TControl* control)
{
    // Without a position given, the click lands in the middle of the widget.
    QTest::mouseClick(WidgetOf(control), Qt::LeftButton);
}

namespace {

// An error box gets its OK; any other window is recorded by its class and closed, so a
// test fails instead of waiting on it.
void CloseBox(QWidget* modal, MessageBoxSeen& seen)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box && box->button(QMessageBox::Ok)) {
        PressOk (&seen)(modal);
        return;
    }
    seen.text = box ? box->text() : QString(modal->metaObject()->className());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace

void CompareErrorBox(const MessageBoxSeen& box, const QString& message, const QString& path)
{
    // Only a message with a place for the path gets it: "Cannot open %1" with "/tmp/a" is compared
    // as "Cannot open /tmp/a", while a message without "%1" is compared as it stands.
    QCOMPARE(box.text, message.contains("%1") ? message.arg(path) : message);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QVERIFY(!box.title.isEmpty());
    QCOMPARE(box.title, FromSystem(Application->Title()));
}

CommandOutcome RunCommand(TControl* button, const ModalScript::Step& answer)
{
    // The steps refer to this local, so it is declared before the script and outlives its timer.
    CommandOutcome outcome;
    ModalScript script;
    // The first window gets `answer` and the second is taken for a message box. A command that
    // opens no window leaves both flags as they were; a third window would find no step left.
    script
        .Then([&](QWidget* modal) {
            outcome.dialogShown = true;
            answer(modal);
        })
        .Then([&](QWidget* modal) {
            outcome.boxShown = true;
            CloseBox(modal, outcome.box);
        });
    Click(button);
    return outcome;
}

bool DialogsPrepared()
{
    // Runs the event loop while it waits, so pending preparation can proceed, and gives false if
    // the dialogs are not ready within Qt's default timeout.
    return QTest::qWaitFor([] {
        return FileDialogPrepared(*Form1->OpenDialog1) && FileDialogPrepared(*Form1->SaveDialog1);
    });
}

QByteArray EditorText()
{
    return QByteArray::fromStdString(EditorOf(Form1->Memo1)->Text());
}

QString ShownText()
{
    // Asks through the accessibility interface, so this is the text assistive programs are given,
    // where EditorText takes the editor's own.
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(EditorOf(Form1->Memo1));
    QAccessibleTextInterface* text = editor->textInterface();
    return text->text(0, text->characterCount());
}

namespace {

const QJsonObject& StoredForm()
{
    // Parsed on the first call and kept for the whole run, so the returned reference stays valid.
    static const QJsonObject form = [] {
        QFile file(":/forms/TFORM1");
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the program has no form resource TFORM1");
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return form;
}

} // namespace

QJsonObject StoredProperties(const QString& component)
{
    // An empty name stands for the form itself, whose properties lie at the top level and not
    // among the components.
    if (component.isEmpty())
        return StoredForm()["properties"].toObject();
    for (const QJsonValue& stored : StoredForm()["components"].toArray())
        if (stored["name"].toString() == component)
            return stored["properties"].toObject();
    qFatal("no component %s in the form's resource", qPrintable(component));
}

QRect StoredPlace(const QString& component)
{
    const QJsonObject properties = StoredProperties(component);
    // A property missing from the resource counts as 0.
    return QRect(properties["Left"].toInt(), properties["Top"].toInt(), properties["Width"].toInt(),
                 properties["Height"].toInt());
}

QString StoredText(const QString& component, const QString& property)
{
    return StoredProperties(component)[property].toString();
}

QList<std::pair<QString, QString>> StoredComponents()
{
    QList<std::pair<QString, QString>> components;
    for (const QJsonValue& stored : StoredForm()["components"].toArray())
        components.append({stored["name"].toString(), stored["class"].toString()});
    return components;
}

QStringList StoredTabOrder()
{
    // The map sorts by its key, so the values come out in tab order whatever the order in the
    // resource. Components without a TabOrder are left out; of two with the same number, the later
    // one would remain.
    QMap<int, QString> byOrder;
    for (const auto& [name, className] : StoredComponents())
        if (const QJsonObject properties = StoredProperties(name); properties.contains("TabOrder"))
            byOrder.insert(properties.value("TabOrder").toInt(), name);
    return byOrder.values();
}

QString PromptText()
{
    return StoredText("Label1", "Caption");
}

QStringList StoredNameFilters(const QString& dialog)
{
    // The filter alternates descriptions and patterns. "Text|*.txt;*.log|All|*" splits into four
    // parts and gives "Text (*.txt *.log)" and "All (*)", the form Qt uses. A last part without a
    // partner is dropped.
    const QStringList parts = StoredText(dialog, "Filter").split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters += parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters;
}

std::size_t FirstRowShown(const MemoEditor& editor)
{
    // The row is the one around the text position at the top left corner of the view.
    return editor.RowAround(editor.PositionAt(QPoint(0, 0))).first;
}

QString LabelText()
{
    return qobject_cast<QLabel*>(WidgetOf(Form1->Label1))->text();
}

QString LastOpened()
{
    return FromSystem(Form1->OpenDialog1->FileName);
}

ProgressLines::ProgressLines()
    : ticker_([](std::stop_token stop) {
          const auto start = std::chrono::steady_clock::now();
          std::mutex mutex;
          std::condition_variable_any wake;
          std::unique_lock lock(mutex);
          // The predicate never holds, so the wait ends by timeout after 20 seconds or at once on
          // a stop request. The second condition tells these apart, and no line is printed on the
          // way out.
          while (!wake.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; }) &&
                 !stop.stop_requested()) {
              const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::steady_clock::now() - start);
              const char* test = QTest::currentTestFunction();
              std::printf("PROGRESS: %lld s, in %s\n", static_cast<long long>(seconds.count()),
                          test ? test : "no test");
              // Output to a pipe is buffered; without the flush the line could appear long after
              // the moment it reports.
              std::fflush(stdout);
          }
      })
{}

bool DropOn(QWidget* target, const QMimeData& data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    // A target that refuses the drag on entry gets no move or drop, as in a real drag.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // Lets work the drop has queued run before the caller looks at the result.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

std::unique_ptr<QMimeData> FileDrag(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    // Names starting with "http" stay web addresses, so a test can drag something that is not a
    // local file; other names become file URLs.
    for (const QString& path : paths)
        urls << (path.startsWith("http") ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    // The paths are offered as plain text too, so a target that takes text has a choice between
    // the two.
    data->setText(paths.join("\n"));
    return data;
}

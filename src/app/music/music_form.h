// The background-music dialog: a list of audio files, each trimmed to a span with its own volume,
// played and auditioned, and converted on OK into the book's background music bg.mp3.
#pragma once

#include "app/base_form.h"
#include "platform/audio/audio_library.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class BitmapButton;
class QLabel;
class QSlider;
class QTreeWidget;
class TFBProject;
class TMBook;
class TProcessForm;
class TQorTrackbar;

// Window text and title "Music", 500 x 338. UI thread only. The list and its records live as long as
// the dialog, across showings, until ResetList.
class TMusicForm : public TBaseForm
{
    Q_OBJECT
public:
    // library plays and converts (the dialog owns it). When its player cannot start, the dialog
    // works without playback and tells the user why at the first attempt to play.
    explicit TMusicForm(std::unique_ptr<TAudioLibrary> library, QWidget *owner = nullptr);
    ~TMusicForm() override;

    void SetBook(TMBook *book, TFBProject *project);
    // With an empty list and a book that has background music (an opened project), that music
    // becomes the one row, so that OK keeps it unless the user deletes the row.
    void ListBookMusic();
    // Empties the list (a new or opened project starts without music).
    void ResetList();
    // The records of the rows, in list order.
    const std::vector<TInput> &Records() const { return m_records; }
    // The absolute path of bg.mp3 in the work folder's sounds folder.
    static QString OutputFile();

    // Controls by their form names.
    QWidget *rpnl_music = nullptr;
    QTreeWidget *rlv_music = nullptr;
    BitmapButton *rbt_add = nullptr;
    BitmapButton *rbt_del = nullptr;
    BitmapButton *rbt_up = nullptr;
    BitmapButton *rbt_down = nullptr;
    BitmapButton *rbt_play = nullptr;
    BitmapButton *rbt_stop = nullptr;
    BitmapButton *rbt_reset = nullptr;
    BitmapButton *rbt_vol = nullptr;
    QLabel *lb_pos = nullptr;
    TQorTrackbar *ktb_bar = nullptr;
    QSlider *rtb_vol = nullptr;
    QWidget *rpnl_audio = nullptr;
    BitmapButton *rbt_startlisten = nullptr;
    BitmapButton *rbt_stoplisten = nullptr;
    BitmapButton *rbt_ok = nullptr;
    BitmapButton *rbt_cancel = nullptr;
    QTimer tmr_music;

    // The handlers, callable by tests as the user's actions.
    void rbt_addClick();
    void rbt_delClick();
    void rbt_upClick();
    void rbt_downClick();
    void rbt_playClick();
    void rbt_stopClick();
    void rbt_resetClick();
    void rbt_volClick();
    void rbt_startlistenClick();
    void rbt_stoplistenClick();
    void rbt_okClick();
    void rbt_cancelClick();
    void tmr_musicTimer();
    // The library's position report, in microseconds.
    void AudioPosition(qint64 position);
    // The library's conversion report.
    void ConvertProgress(int index, int percent);

    bool Playing() const { return m_playing; }
    bool Auditioning() const { return m_auditioning; }
    int AuditionIndex() const { return m_auditionIndex; }
    int SkipCount() const { return m_skip; }
    // The progress dialog of the conversion, made on first use.
    TProcessForm *ProcessForm();
    // How the progress dialog is shown (its modal result); tests replace it.
    std::function<int(TProcessForm &form)> showProcessForm;

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void done(int result) override;

private:
    void BuildControls();
    void rlv_musicChange();
    void rtb_volChange(int value);
    void ktb_barStartChange();
    void ktb_barEndChange();
    void ktb_barTickChange();
    void EnableRowControls(bool enable);
    void ResetTrackbar();
    void LoadTrackbar(const TInput &record);
    int SelectedRow() const;
    void SelectRow(int row);
    // Swaps the selected row with the one step rows away and selects it there.
    void MoveSelectedRow(int step);
    void SetRowTexts(int row);
    // Appends a row for record and selects it.
    void AppendRow(const TInput &record);
    void StartRow(int row);
    bool PlaybackAvailable();

    std::unique_ptr<TAudioLibrary> m_library;
    bool m_playerReady = false;
    QString m_playerError;
    bool m_playerErrorShown = false;
    std::vector<TInput> m_records;
    TProcessForm *m_process = nullptr;
    QString m_convertError;
    TMBook *m_book = nullptr;
    TFBProject *m_project = nullptr;
    bool m_playing = false;
    bool m_tickDragging = false;
    bool m_handleMoved = false;
    bool m_trackClicked = false;
    bool m_startDragging = false;
    int m_skip = 0;
    int m_lastSelected = -1;
    int m_auditionIndex = 0;
    bool m_auditioning = false;
};

// Shows the dialog modally over owner for book and project, creating it on first use. After OK the
// first chapter's background sound is bg.mp3 when the list held files (and empty when it did not).
// Returns whether the dialog ended with OK.
bool ShowMusicDialog(QWidget *owner, TMBook *book, TFBProject *project);
// Empties the dialog's list, for a new or opened project.
void ResetMusicDialog();
// Frees the dialog; the main window calls it when it closes.
void FreeMusicForm();
// Where ShowMusicDialog gets its audio library; tests put a fake in.
void SetMusicAudioLibraryFactory(std::function<std::unique_ptr<TAudioLibrary>()> factory);

// The user's remembered folders and start-page choice: the global TConfig and its file config.cfg.
#pragma once

#include <QString>

namespace pugi {
class xml_node;
}

// The eight remembered values, each named after its element in config.cfg. A fresh TConfig has
// empty texts and ShowStart false.
class TConfig
{
public:
    QString OutputPath;     // output folder of the publish dialog
    QString OpenPath;       // first folder of the import dialog
    bool ShowStart = false; // the start page is shown ("1" in the file; any other text is false)
    QString ElemVideo;      // first folders of the element panel's open dialogs, by kind
    QString ElemSWF;
    QString ElemSound;
    QString ElemImg;
    QString ElemMusic; // first folder of the background-music dialog's add dialog

    // Sets the member named key (case-sensitive) from its file text; false when key is none of
    // the eight.
    bool SetValue(const QString &key, const QString &value);
};

// Everything below runs on the user-interface thread only.

// The global configuration; an empty TConfig until LoadConfig or SetConfigValue created it.
const TConfig &Config();

// Loads folder + "config.cfg" into the global TConfig (created when missing). A missing file is
// first written with the defaults; a damaged one (not XML, or not a "Path" document) is renamed to
// "config.cfg.damaged" (or .damaged.1, .damaged.2, ... when that is taken) and replaced by the
// defaults. When no file can be had, TConfig keeps its values. Of a key that occurs twice the
// later element counts. Later SetConfigValue calls write to this same file. Never throws.
void LoadConfig(const QString &folder);

// Stores value under key in the configuration file (the one LoadConfig read, else
// ConfigFilePath()) and, for the eight keys, in the global TConfig. The element that loading
// counts (the last of that name) gets the value and earlier copies are dropped; a missing key is
// appended. The file is replaced atomically; when it cannot be written (read-only) it keeps its
// old values and TConfig still changes; when no file can be had at all nothing changes.
// Throws TovexError when key is not a plain element name (letters, digits, "_", "-", ".").
void SetConfigValue(const QString &key, const QString &value);

// Destroys the global TConfig; the next LoadConfig or SetConfigValue starts a fresh one.
void FreeConfig();

// Writes a new configuration file with the defaults; a failure is logged and otherwise ignored.
void CreateDefaultConfig(const QString &fileName);

// Appends the eight default elements to root: every folder key holds the documents folder
// (GetMyDocumentsDir), "OutputPath" that folder followed by "tovex", "ShowStart" "1". Without a
// documents folder the folder keys are left empty, never a path relative to the working
// folder or at the file-system root.
void WriteDefaultConfig(pugi::xml_node root);

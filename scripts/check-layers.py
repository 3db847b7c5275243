#!/usr/bin/env python3
"""Checks that the libraries include one way: each library folder includes only itself and the
layers below it (LAYERS), and only the Qt modules its layer may use (QT_MODULES).

usage: check-layers.py SOURCE_DIR [QT_INCLUDE_DIR]

SOURCE_DIR is the checkout. QT_INCLUDE_DIR is the folder holding QtCore/, QtGui/, ... (the Qt
module check is left out without it). Prints every include that breaks a rule and exits 1 when
there is one, 0 otherwise.
"""
import os
import re
import sys

# Each library folder (under src/, and tools/ for our outside programs) with the folders it may
# include besides its own. A folder is the longest one listed that holds the file.
LAYERS = {
    'common': [],
    'platform': ['common'],
    'platform/audio': ['platform', 'common'],
    'model': ['common'],
    'media': ['common'],
    'storage': ['model', 'platform', 'common'],
    'engine/import': ['storage', 'model', 'media', 'platform', 'common'],
    'engine/publish': ['engine/import', 'storage', 'model', 'media', 'platform', 'common'],
    'app': ['engine/publish', 'engine/import', 'storage', 'model', 'media', 'platform/audio', 'platform', 'common'],
    'tools': ['media', 'common'],
}

# The Qt modules each layer may include; nothing below app uses Widgets or the web engine, and the
# bottom layer uses Qt Core alone.
QT_MODULES = {
    'common': ['QtCore'],
    'platform': ['QtCore', 'QtNetwork', 'QtDBus'],
    'platform/audio': ['QtCore', 'QtMultimedia'],
    'model': ['QtCore'],
    'media': ['QtCore', 'QtGui'],
    'storage': ['QtCore'],
    'engine/import': ['QtCore', 'QtGui'],
    'engine/publish': ['QtCore', 'QtGui', 'QtConcurrent'],
    'app': None,  # any
    'tools': ['QtCore', 'QtGui'],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = ('.h', '.cpp')


def layer_of(relative):
    """The layer a file (path relative to the checkout) belongs to; None for none."""
    parts = relative.split('/')
    if parts[0] == 'tools':
        return 'tools'
    if parts[0] != 'src':
        return None
    best = None
    for layer in LAYERS:
        if layer == 'tools':
            continue
        if '/'.join(parts[1:]).startswith(layer + '/') and (best is None or len(layer) > len(best)):
            best = layer
    return best


def layer_of_include(target):
    """The layer an include "a/b/c.h" names (relative to src/); None for a local include."""
    if '/' not in target:
        return None
    return layer_of('src/' + target)


def check_table():
    """The table itself: every named layer exists, and it runs one way (no cycle)."""
    errors = []
    for layer, lower in LAYERS.items():
        errors += [f'LAYERS: {layer} names the unknown layer {name}' for name in lower if name not in LAYERS]
    state = {}

    def visit(layer, path):
        if state.get(layer) == 'done':
            return
        if state.get(layer) == 'open':
            errors.append('LAYERS: cycle ' + ' -> '.join(path + [layer]))
            return
        state[layer] = 'open'
        for lower in LAYERS.get(layer, []):
            visit(lower, path + [layer])
        state[layer] = 'done'

    for layer in LAYERS:
        visit(layer, [])
    return errors


def qt_module_map(include_dir):
    """Header name (QImage, QtGui/QImage) -> the Qt modules that ship it."""
    modules = {}
    for module in os.listdir(include_dir):
        folder = os.path.join(include_dir, module)
        if not module.startswith('Qt') or not os.path.isdir(folder):
            continue
        modules.setdefault(module, set()).add(module)
        for name in os.listdir(folder):
            modules.setdefault(name, set()).add(module)
            modules.setdefault(module + '/' + name, set()).add(module)
    return modules


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    root = os.path.abspath(sys.argv[1])
    qt_modules = qt_module_map(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else None
    errors = check_table()
    checked = 0
    for top in ('src', 'tools'):
        for folder, folders, files in os.walk(os.path.join(root, top)):
            folders.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root)
                layer = layer_of(relative)
                if layer is None:
                    errors.append(f'{relative}: in no layer of LAYERS')
                    continue
                checked += 1
                with open(path, encoding='utf-8') as source:
                    text = source.read()
                for match in INCLUDE.finditer(text):
                    bracket, target = match.groups()
                    line = text.count('\n', 0, match.start(1)) + 1
                    if bracket == '"':
                        used = layer_of_include(target)
                        if used is not None and used != layer and used not in LAYERS[layer]:
                            errors.append(f'{relative}:{line}: {layer} includes "{target}" of {used}, '
                                          f'which is not below it')
                    elif qt_modules is not None and QT_MODULES[layer] is not None:
                        shipped = qt_modules.get(target)
                        if shipped and not shipped & set(QT_MODULES[layer]):
                            errors.append(f'{relative}:{line}: {layer} includes <{target}> of '
                                          f'{"/".join(sorted(shipped))}, which it may not use')
    for error in errors:
        print(error)
    print(f'{checked} files checked, {len(errors)} faults')
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())

// The checks every script of the viewer and the page editor passes (a CTest runs them): the
// recommended rules, and small files and functions.
import js from '@eslint/js';
import globals from 'globals';

export default [
    { ignores: ['node_modules/'] },
    js.configs.recommended,
    {
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'module',
            globals: { ...globals.browser }
        },
        rules: {
            'max-lines': ['error', 400],
            'max-lines-per-function': ['error', 60]
        }
    },
    {
        files: ['build.js', 'eslint.config.js'],
        languageOptions: { globals: { ...globals.node } }
    }
];

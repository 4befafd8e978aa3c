// Translates the small part of VBScript that page automation scripts use into JavaScript for the
// page's main world; the translated code leans on a run-time that it installs once per window.
//
// Loaded as plain script text into the bridge's isolated world, before bridge.js. Defines one
// global, __quelvoVbs, whose translate(source) returns {ok: true, js} or {ok: false, error}.
// A script that uses anything outside the subset is refused whole: nothing of it runs.
//
// Kept in parts, joined in name order into one script at build time: this part opens the
// translator's closure and holds the language tables and the tokenizer.
var __quelvoVbs = (function () {
    'use strict';

    // ------------------------------------------------------------------ language tables

    // VBScript's reserved words: never identifiers.
    const RESERVED = new Set([
        'and', 'as', 'boolean', 'byref', 'byte', 'byval', 'call', 'case', 'class', 'const',
        'currency', 'debug', 'dim', 'do', 'double', 'each', 'else', 'elseif', 'empty', 'end',
        'endif', 'enum', 'eqv', 'event', 'exit', 'false', 'for', 'function', 'get', 'goto', 'if',
        'imp', 'implements', 'in', 'integer', 'is', 'let', 'like', 'long', 'loop', 'lset', 'me',
        'mod', 'new', 'next', 'not', 'nothing', 'null', 'on', 'option', 'optional', 'or',
        'paramarray', 'preserve', 'private', 'property', 'public', 'raiseevent', 'redim', 'rem', 'resume',
        'rset', 'select', 'set', 'shared', 'single', 'static', 'stop', 'sub', 'then', 'to', 'true',
        'type', 'typeof', 'until', 'variant', 'wend', 'while', 'with', 'xor',
    ]);

    // Words that close a block; a block's statement list stops at any of them.
    const CLOSERS = new Set(['end', 'next', 'loop', 'wend', 'else', 'elseif']);

    // Operator levels, loosest first. 'not' and 'unary' are prefix levels; the last level is '^',
    // whose right operand may carry its own sign (2 ^ -1).
    const LEVELS = [
        ['xor'], ['or'], ['and'], 'not', ['=', '<>', '<', '>', '<=', '>=', 'is'], ['&'],
        ['+', '-'], ['mod'], ['\\'], ['*', '/'], 'unary', ['^'],
    ];
    const COMPARISONS = new Set(['=', '<>', '<', '>', '<=', '>=']);

    // Run-time helper for each binary operator.
    const OPERATOR_HELPERS = new Map([
        ['xor', 'xor'], ['or', 'or'], ['and', 'and'], ['=', 'eq'], ['<>', 'ne'], ['<', 'lt'],
        ['>', 'gt'], ['<=', 'le'], ['>=', 'ge'], ['is', 'is'], ['&', 'cat'], ['+', 'add'],
        ['-', 'sub'], ['mod', 'mod'], ['\\', 'idiv'], ['*', 'mul'], ['/', 'div'], ['^', 'pow'],
    ]);

    // Built-in functions: lower-case name -> [fewest, most] arguments. Each is $.f.<name>.
    const BUILTINS = new Map([
        ['len', [1, 1]], ['left', [2, 2]], ['right', [2, 2]], ['mid', [2, 3]], ['instr', [2, 4]],
        ['ucase', [1, 1]], ['lcase', [1, 1]], ['trim', [1, 1]], ['ltrim', [1, 1]],
        ['rtrim', [1, 1]], ['cstr', [1, 1]], ['cint', [1, 1]], ['clng', [1, 1]],
        ['cdbl', [1, 1]], ['cbool', [1, 1]], ['isnumeric', [1, 1]], ['chr', [1, 1]],
        ['asc', [1, 1]], ['now', [0, 0]], ['msgbox', [1, 5]], ['ubound', [1, 2]],
        ['lbound', [1, 2]], ['isempty', [1, 1]], ['isnull', [1, 1]], ['isarray', [1, 1]],
        ['isobject', [1, 1]], ['abs', [1, 1]], ['int', [1, 1]], ['fix', [1, 1]],
        ['replace', [3, 6]], ['split', [1, 4]], ['join', [1, 2]], ['round', [1, 2]],
        ['space', [1, 1]], ['hex', [1, 1]],
    ]);

    // VBScript's own functions and statements that this translator does not provide. A script
    // naming one is refused instead of failing half-way at run time.
    const UNSUPPORTED_BUILTINS = new Set([
        'array', 'ascb', 'ascw', 'atn', 'cbyte', 'ccur', 'cdate', 'chrb', 'chrw', 'cos',
        'createobject', 'csng', 'date', 'dateadd', 'datediff', 'datepart', 'dateserial',
        'datevalue', 'day', 'escape', 'eval', 'execute', 'executeglobal', 'exp', 'filter',
        'formatcurrency', 'formatdatetime', 'formatnumber', 'formatpercent', 'getlocale',
        'err', 'getobject', 'getref', 'hour', 'inputbox', 'instrb', 'instrrev', 'isdate', 'leftb',
        'lenb', 'loadpicture', 'log', 'midb', 'minute', 'month', 'monthname', 'oct', 'randomize',
        'rgb', 'rightb', 'rnd', 'scriptengine', 'scriptenginebuildversion',
        'scriptenginemajorversion', 'scriptengineminorversion', 'second', 'setlocale', 'sgn',
        'sin', 'sqr', 'strcomp', 'string', 'strreverse', 'tan', 'time', 'timer', 'timeserial',
        'timevalue', 'typename', 'unescape', 'vartype', 'weekday', 'weekdayname', 'year',
    ]);

    // Named constants, as JavaScript literals.
    const CONSTANTS = new Map([
        ['vbcrlf', '"\\r\\n"'], ['vbnewline', '"\\r\\n"'], ['vbcr', '"\\r"'], ['vblf', '"\\n"'],
        ['vbtab', '"\\t"'], ['vbnullstring', '""'], ['vbnullchar', '"\\u0000"'],
        ['vbokonly', '0'], ['vbokcancel', '1'], ['vbabortretryignore', '2'],
        ['vbyesnocancel', '3'], ['vbyesno', '4'], ['vbretrycancel', '5'], ['vbcritical', '16'],
        ['vbquestion', '32'], ['vbexclamation', '48'], ['vbinformation', '64'], ['vbok', '1'],
        ['vbcancel', '2'], ['vbabort', '3'], ['vbretry', '4'], ['vbignore', '5'], ['vbyes', '6'],
        ['vbno', '7'], ['vbtrue', '(-1)'], ['vbfalse', '0'], ['vbusedefault', '(-2)'],
        ['vbbinarycompare', '0'], ['vbtextcompare', '1'],
    ]);

    // ------------------------------------------------------------------ errors

    class CompileError {
        constructor(line, message) {
            this.line = line;
            this.message = message;
        }
    }

    function fail(line, message) {
        throw new CompileError(line, message);
    }

    // ------------------------------------------------------------------ tokenizer

    // Token types: 'word', 'num', 'str', 'op', 'nl' (end of line), 'colon', 'eof'.
    function tokenize(src) {
        const tokens = [];
        let i = 0;
        let line = 1;
        const n = src.length;

        const isDigit = (c) => c >= '0' && c <= '9';
        const isLetter = (c) => (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const isWordChar = (c) => isLetter(c) || isDigit(c) || c === '_';
        const isHexDigit = (c) => isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        const isBlank = (c) => c === ' ' || c === '\t' || c === '\f' || c === '\v' ||
            c === '\u00a0' || c === '\ufeff';
        const push = (type, value, text) => tokens.push({ type, value, text, line });
        const last = () => tokens[tokens.length - 1];

        function skipToLineEnd() {
            while (i < n && src[i] !== '\r' && src[i] !== '\n') i++;
        }

        // &H / &O literals: up to 16 bits they are Integers, up to 32 bits Longs (both signed);
        // a trailing '&' makes a Long.
        function radixLiteral(radix) {
            const start = i;
            i += 2;
            let value = 0;
            while (i < n && (radix === 16 ? isHexDigit(src[i]) : (src[i] >= '0' && src[i] <= '7'))) {
                value = value * radix + parseInt(src[i], radix);
                i++;
            }
            let long = false;
            if (src[i] === '&') {
                long = true;
                i++;
            }
            if (value > 0xffffffff) fail(line, 'overflow in ' + src.slice(start, i));
            if (!long && value <= 0xffff) {
                if (value > 0x7fff) value -= 0x10000;
            } else if (value > 0x7fffffff) {
                value -= 0x100000000;
            }
            push('num', value, src.slice(start, i));
        }

        function decimalLiteral() {
            const start = i;
            while (i < n && isDigit(src[i])) i++;
            if (src[i] === '.') {
                i++;
                while (i < n && isDigit(src[i])) i++;
            }
            if ((src[i] === 'e' || src[i] === 'E') &&
                (isDigit(src[i + 1]) ||
                 ((src[i + 1] === '+' || src[i + 1] === '-') && isDigit(src[i + 2])))) {
                i += 2;
                while (i < n && isDigit(src[i])) i++;
            }
            const text = src.slice(start, i);
            const value = Number(text);
            if (!Number.isFinite(value)) fail(line, 'overflow in ' + text);
            push('num', value, text);
        }

        function stringLiteral() {
            let value = '';
            i++;
            for (;;) {
                if (i >= n || src[i] === '\r' || src[i] === '\n') fail(line, 'unterminated string');
                if (src[i] === '"') {
                    if (src[i + 1] === '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    i++;
                    break;
                }
                value += src[i++];
            }
            push('str', value, '"' + value + '"');
        }

        while (i < n) {
            const c = src[i];
            if (isBlank(c)) {
                i++;
            } else if (c === '\r' || c === '\n') {
                push('nl', null, 'end of line');
                i += c === '\r' && src[i + 1] === '\n' ? 2 : 1;
                line++;
            } else if (c === "'") {
                skipToLineEnd();
            } else if (c === ':') {
                push('colon', null, ':');
                i++;
            } else if (c === '"') {
                stringLiteral();
            } else if (isDigit(c)) {
                decimalLiteral();
            } else if (c === '.' && isDigit(src[i + 1]) &&
                       !(last() && (last().type === 'word' || last().type === 'num' ||
                                    last().type === 'str' || last().text === ')'))) {
                decimalLiteral();
            } else if (c === '&' && (src[i + 1] === 'h' || src[i + 1] === 'H') && isHexDigit(src[i + 2])) {
                radixLiteral(16);
            } else if (c === '&' && (src[i + 1] === 'o' || src[i + 1] === 'O') &&
                       src[i + 2] >= '0' && src[i + 2] <= '7') {
                radixLiteral(8);
            } else if (isLetter(c)) {
                const start = i;
                while (i < n && isWordChar(src[i])) i++;
                const text = src.slice(start, i);
                const lower = text.toLowerCase();
                const prev = last();
                if (lower === 'rem' && !(prev && prev.text === '.')) {
                    skipToLineEnd();
                } else {
                    tokens.push({ type: 'word', value: lower, text, line });
                }
            } else if (c === '_') {
                // Line continuation: '_' then nothing but blanks up to the end of the line.
                let j = i + 1;
                while (j < n && isBlank(src[j])) j++;
                if (j < n && src[j] !== '\r' && src[j] !== '\n') fail(line, "invalid character '_'");
                i = j < n && src[j] === '\r' && src[j + 1] === '\n' ? j + 2 : j + 1;
                line++;
            } else if (c === '<' && (src[i + 1] === '>' || src[i + 1] === '=')) {
                push('op', c + src[i + 1], c + src[i + 1]);
                i += 2;
            } else if (c === '>' && src[i + 1] === '=') {
                push('op', '>=', '>=');
                i += 2;
            } else if ('+-*/\\^=&(),.<>'.includes(c)) {
                push('op', c, c);
                i++;
            } else if (c === '#') {
                fail(line, 'date literals are not supported');
            } else if (c === '[') {
                fail(line, 'bracketed names are not supported');
            } else {
                fail(line, "invalid character '" + c + "'");
            }
        }
        push('eof', null, 'end of script');
        return tokens;
    }


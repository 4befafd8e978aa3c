// The VBScript translator, part 3 of 5 (joined in name order): scopes and the code generator.
    // ------------------------------------------------------------------ scopes

    // Runs visit on every statement of body and of the blocks nested in it (not into procedures).
    function eachStatement(body, visit) {
        for (const stmt of body) {
            visit(stmt);
            if (stmt.kind === 'if') {
                for (const b of stmt.branches) eachStatement(b.body, visit);
                if (stmt.otherwise) eachStatement(stmt.otherwise, visit);
            } else if (stmt.kind === 'for' || stmt.kind === 'foreach' || stmt.kind === 'while' ||
                       stmt.kind === 'do') {
                eachStatement(stmt.body, visit);
            }
        }
    }

    // The names a block assigns to directly: assignment targets, For and For Each counters.
    function assignedNames(body) {
        const names = new Map();
        eachStatement(body, (stmt) => {
            let target = null;
            if (stmt.kind === 'assign' && stmt.target.kind === 'name') target = stmt.target;
            if (stmt.kind === 'for' || stmt.kind === 'foreach') target = stmt.counter;
            if (target && !names.has(target.lower)) names.set(target.lower, target);
        });
        return names;
    }

    function declareVariables(stmt, declare) {
        const items = stmt.kind === 'dim' ? stmt.vars : stmt.kind === 'const' ? stmt.items : [];
        for (const item of items) {
            declare(item.lower, { kind: stmt.kind, node: item }, item.line, item.name);
        }
    }

    // Script level: what this script declares. Globals live in the run-time, by name.
    function topScope(program) {
        const declared = new Map(); // lower -> {kind: 'dim'|'const'|'proc', node}
        const declare = (lower, entry, line, name) => {
            if (declared.has(lower)) fail(line, "name redefined: '" + name + "'");
            declared.set(lower, entry);
        };
        eachStatement(program, (stmt) => {
            declareVariables(stmt, declare);
            if (stmt.kind === 'proc') {
                declare(stmt.lower, { kind: 'proc', node: stmt }, stmt.line, stmt.name);
            }
        });
        return { kind: 'top', declared, assigned: assignedNames(program), proc: null };
    }

    // Procedure level: parameters, Dim and Const are JavaScript locals; an undeclared name the
    // procedure assigns is the global of that name if one exists when the procedure runs,
    // otherwise a local (VBScript's rule for implicit variables).
    function procScope(proc, top) {
        const locals = new Map(); // lower -> {kind: 'param'|'dim'|'const', node}
        const declare = (lower, entry, line, name) => {
            if (locals.has(lower) || (proc.procKind === 'function' && lower === proc.lower)) {
                fail(line, "name redefined: '" + name + "'");
            }
            locals.set(lower, entry);
        };
        for (const p of proc.params) declare(p.lower, { kind: 'param', node: p }, p.line, p.name);
        eachStatement(proc.body, (stmt) => {
            if (stmt.kind === 'proc') fail(stmt.line, 'procedures cannot be nested');
            declareVariables(stmt, declare);
        });
        const dynamic = new Map();
        for (const [lower, node] of assignedNames(proc.body)) {
            if (locals.has(lower) || (proc.procKind === 'function' && lower === proc.lower)) continue;
            const global = top.declared.get(lower);
            if (global && global.kind !== 'proc') continue; // a script-level Dim: always global
            dynamic.set(lower, node);
        }
        return { kind: 'proc', proc, locals, dynamic, top };
    }

    // ------------------------------------------------------------------ code generator

    // A JavaScript string literal; everything outside printable ASCII is escaped.
    function jsString(s) {
        let out = '"';
        for (let i = 0; i < s.length; i++) {
            const c = s.charCodeAt(i);
            const ch = s[i];
            if (ch === '"' || ch === '\\') out += '\\' + ch;
            else if (c >= 0x20 && c < 0x7f) out += ch;
            else out += '\\u' + c.toString(16).padStart(4, '0');
        }
        return out + '"';
    }

    function jsNumber(v) {
        const text = String(v);
        return v < 0 || Object.is(v, -0) ? '(' + text + ')' : text;
    }

    const local = (lower) => 'v_' + lower;
    const globalFlag = (lower) => 'g_' + lower;

    class Generator {
        constructor(program, tokens) {
            this.program = program;
            this.spelling = spellings(program, tokens);
            this.lines = [];
            this.indent = 0;
            this.counter = 0;
            this.loops = [];
            this.scope = null;
        }

        emit(text) {
            this.lines.push('    '.repeat(this.indent) + text);
        }

        spell(lower) {
            return jsString(this.spelling.get(lower));
        }

        // A procedure's implicit variable: the global when one existed on entry, else the local.
        dynamic(lower, globalJs, localJs) {
            return '(' + globalFlag(lower) + ' ? ' + globalJs + ' : ' + localJs + ')';
        }

        generate() {
            const top = topScope(this.program);
            this.scope = top;
            this.emit('(function (window) {');
            this.indent++;
            this.emit('"use strict";');
            this.emit('var $ = window.__quelvoVbsRt || ' + RUNTIME_SOURCE + '(window);');
            this.emit('var $l = 0;');
            this.emit('try {');
            this.indent++;
            for (const stmt of this.program) if (stmt.kind === 'proc') this.procedure(stmt, top);
            this.scope = top;
            for (const [lower, entry] of top.declared) {
                if (entry.kind === 'dim') {
                    const bounds = entry.node.bounds ? ', [' + entry.node.bounds.join(', ') + ']' : '';
                    this.emit('$.dim(' + this.spell(lower) + bounds + ');');
                } else if (entry.kind === 'const') {
                    this.emit('$.dim(' + this.spell(lower) + ');');
                    this.emit('$.set(' + this.spell(lower) + ', ' + this.expr(entry.node.value) + ');');
                }
            }
            this.block(this.program.filter((s) => s.kind !== 'proc'));
            this.indent--;
            this.emit('} catch (e) {');
            this.emit('    throw $.fail(e, $l);');
            this.emit('}');
            this.indent--;
            this.emit('})(this);');
            return this.lines.join('\n') + '\n';
        }

        procedure(proc, top) {
            const scope = procScope(proc, top);
            this.scope = scope;
            const savedLoops = this.loops;
            this.loops = [];
            const params = proc.params.map((p) => local(p.lower)).join(', ');
            const name = this.spell(proc.lower);
            this.emit('$.proc(' + name + ', ' + proc.params.length + ', function (' + params + ') {');
            this.indent++;
            this.emit('var $l = 0, $r;');
            for (const [lower, entry] of scope.locals) {
                if (entry.kind === 'dim') {
                    const bounds = entry.node.bounds;
                    const init = bounds ? ' = $.array([' + bounds.join(', ') + '])' : '';
                    this.emit('var ' + local(lower) + init + ';');
                } else if (entry.kind === 'const') {
                    this.emit('var ' + local(lower) + ' = ' + this.expr(entry.node.value) + ';');
                }
            }
            for (const lower of scope.dynamic.keys()) {
                const flag = globalFlag(lower) + ' = $.isGlobal(' + this.spell(lower) + ')';
                this.emit('var ' + flag + ', ' + local(lower) + ';');
            }
            this.emit('try {');
            this.indent++;
            this.block(proc.body);
            this.indent--;
            this.emit('} catch (e) {');
            this.emit('    throw $.fail(e, $l);');
            this.emit('}');
            this.emit(proc.procKind === 'function' ? 'return $r;' : 'return;');
            this.indent--;
            this.emit('});');
            this.loops = savedLoops;
        }

        block(body) {
            for (const stmt of body) this.statement(stmt);
        }

        statement(stmt) {
            if (stmt.kind === 'dim' || stmt.kind === 'const' || stmt.kind === 'nop') return;
            if (stmt.kind === 'proc') fail(stmt.line, 'procedures cannot be nested');
            this.emit('$l = ' + stmt.line + ';');
            switch (stmt.kind) {
                case 'assign': return this.assignment(stmt);
                case 'call': return this.emit(this.callExpr(stmt.fn, stmt.args, stmt.line) + ';');
                case 'if': return this.ifStatement(stmt);
                case 'for': return this.forStatement(stmt);
                case 'foreach': return this.forEachStatement(stmt);
                case 'while': return this.whileStatement(stmt);
                case 'do': return this.doStatement(stmt);
                case 'exit': return this.exitStatement(stmt);
                default: fail(stmt.line, 'unexpected statement');
            }
            return undefined;
        }

        assignment(stmt) {
            const t = stmt.target;
            // Assigning an array copies it (VBScript arrays are values); Set and plain values do not.
            let value = this.expr(stmt.value);
            if (!stmt.set && mayBeArray(stmt.value)) value = '$.copy(' + value + ')';
            if (t.kind === 'name') {
                this.emit(this.store(t, value) + ';');
            } else if (t.kind === 'member') {
                this.emit('$.setM(' + this.expr(t.object) + ', ' + jsString(t.name) + ', ' + value + ');');
            } else if (t.kind === 'apply') {
                const index = '[' + this.exprs(t.args) + ']';
                this.emit('$.setIndex(' + this.container(t.fn) + ', ' + index + ', ' + value + ');');
            } else {
                fail(stmt.line, 'cannot assign to this');
            }
        }

        // The value an indexed assignment stores into: a variable's own value, never a call.
        container(fn) {
            if (fn.kind !== 'name') return this.expr(fn);
            const r = this.resolve(fn);
            switch (r.kind) {
                case 'local': return local(fn.lower);
                case 'dynamic':
                    return this.dynamic(fn.lower, '$.ref(' + this.spell(fn.lower) + ')', local(fn.lower));
                case 'global': return '$.ref(' + this.spell(fn.lower) + ')';
                default: fail(fn.line, "cannot assign to '" + fn.name + "'");
            }
            return null;
        }

        // A JavaScript expression that stores value (JavaScript text) in the variable named by node.
        store(node, value) {
            const r = this.resolve(node);
            switch (r.kind) {
                case 'local':
                    if (r.entry.kind === 'const') {
                        fail(node.line, "illegal assignment: '" + node.name + "'");
                    }
                    return local(node.lower) + ' = ' + value;
                case 'result':
                    return '$r = ' + value;
                case 'dynamic':
                    return this.dynamic(node.lower, '$.set(' + this.spell(node.lower) + ', ' + value + ')',
                                        local(node.lower) + ' = ' + value);
                case 'global':
                    if (r.entry && (r.entry.kind === 'const' || r.entry.kind === 'proc')) {
                        fail(node.line, "illegal assignment: '" + node.name + "'");
                    }
                    return '$.set(' + this.spell(node.lower) + ', ' + value + ')';
                default:
                    fail(node.line, "illegal assignment: '" + node.name + "'");
            }
            return null;
        }

        // What a name means here: {kind: 'local'|'result'|'dynamic'|'global'|'builtin'|'constant'}.
        resolve(node) {
            const lower = node.lower;
            const scope = this.scope;
            const top = scope.kind === 'top' ? scope : scope.top;
            if (scope.kind === 'proc') {
                const entry = scope.locals.get(lower);
                if (entry) return { kind: 'local', entry };
                const proc = scope.proc;
                if (proc.procKind === 'function' && lower === proc.lower) return { kind: 'result' };
                if (scope.dynamic.has(lower)) return { kind: 'dynamic' };
            }
            const entry = top.declared.get(lower);
            if (entry || top.assigned.has(lower)) return { kind: 'global', entry };
            if (BUILTINS.has(lower)) return { kind: 'builtin', arity: BUILTINS.get(lower) };
            if (CONSTANTS.has(lower)) return { kind: 'constant', js: CONSTANTS.get(lower) };
            if (UNSUPPORTED_BUILTINS.has(lower)) fail(node.line, "'" + node.name + "' is not supported");
            return { kind: 'global', entry: null };
        }

        builtinCall(node, arity, args) {
            if (args.length < arity[0] || args.length > arity[1]) {
                fail(node.line, "wrong number of arguments to '" + node.name + "'");
            }
            return '$.f.' + node.lower + '(' + this.exprs(args) + ')';
        }

        // Reading a name without arguments: a variable's value, or the result of calling a
        // procedure or method of that name.
        readName(node) {
            const r = this.resolve(node);
            switch (r.kind) {
                case 'local': return local(node.lower);
                case 'result': return '$r';
                case 'dynamic':
                    return this.dynamic(node.lower, '$.get(' + this.spell(node.lower) + ')', local(node.lower));
                case 'global':
                    if (r.entry && r.entry.kind === 'proc' && r.entry.node.params.length !== 0) {
                        fail(node.line, "wrong number of arguments to '" + node.name + "'");
                    }
                    return '$.get(' + this.spell(node.lower) + ')';
                case 'builtin': return this.builtinCall(node, r.arity, []);
                case 'constant': return r.js;
                default: return fail(node.line, 'unexpected name');
            }
        }

        // fn(args): a call, or indexing for arrays and collections.
        callExpr(fn, args, line) {
            const list = '[' + this.exprs(args) + ']';
            if (fn.kind === 'member') {
                return '$.callM(' + this.expr(fn.object) + ', ' + jsString(fn.name) + ', ' + list + ')';
            }
            if (fn.kind !== 'name') return '$.invoke(' + this.expr(fn) + ', ' + list + ')';
            const r = this.resolve(fn);
            switch (r.kind) {
                case 'local': return '$.invoke(' + local(fn.lower) + ', ' + list + ')';
                case 'result': return '$.call(' + this.spell(fn.lower) + ', ' + list + ')';
                case 'dynamic':
                    return this.dynamic(fn.lower, '$.call(' + this.spell(fn.lower) + ', ' + list + ')',
                                        '$.invoke(' + local(fn.lower) + ', ' + list + ')');
                case 'global': {
                    const proc = r.entry && r.entry.kind === 'proc' ? r.entry.node : null;
                    if (proc && proc.params.length !== args.length) {
                        fail(line, "wrong number of arguments to '" + fn.name + "'");
                    }
                    return '$.call(' + this.spell(fn.lower) + ', ' + list + ')';
                }
                case 'builtin': return this.builtinCall(fn, r.arity, args);
                default: return fail(line, "'" + fn.name + "' cannot be called");
            }
        }

        exprs(list) {
            return list.map((e) => this.expr(e)).join(', ');
        }

        expr(e) {
            switch (e.kind) {
                case 'num': return jsNumber(e.value);
                case 'str': return jsString(e.value);
                case 'lit': return e.value === undefined ? 'void 0' : String(e.value);
                case 'paren': return '(' + this.expr(e.expr) + ')';
                case 'name': return this.readName(e);
                case 'member': return '$.getM(' + this.expr(e.object) + ', ' + jsString(e.name) + ')';
                case 'apply': return this.callExpr(e.fn, e.args, e.line);
                case 'unary':
                    if (e.op === 'not') return '$.not(' + this.expr(e.expr) + ')';
                    if (e.op === '-') return '$.neg(' + this.expr(e.expr) + ')';
                    return '$.pos(' + this.expr(e.expr) + ')';
                case 'binary': {
                    const helper = OPERATOR_HELPERS.get(e.op);
                    let call = '$.' + helper + '(' + this.expr(e.left) + ', ' + this.expr(e.right);
                    // A literal compared with a value of the other type is converted to it.
                    if (COMPARISONS.has(e.op)) {
                        const flags = (isLiteral(e.left) ? 1 : 0) | (isLiteral(e.right) ? 2 : 0);
                        if (flags) call += ', ' + flags;
                    }
                    return call + ')';
                }
                default: return fail(e.line, 'unexpected expression');
            }
        }

        truth(cond) {
            return '$.truth(' + this.expr(cond) + ')';
        }

        nested(body) {
            this.indent++;
            this.block(body);
            this.indent--;
        }

        ifStatement(stmt) {
            stmt.branches.forEach((b, i) => {
                this.emit((i === 0 ? 'if (' : '} else if (') + this.truth(b.cond) + ') {');
                this.nested(b.body);
            });
            if (stmt.otherwise) {
                this.emit('} else {');
                this.nested(stmt.otherwise);
            }
            this.emit('}');
        }

        loop(kind, emitLoop) {
            const label = 'L' + (++this.counter);
            this.loops.push({ kind, label });
            emitLoop(label, this.counter);
            this.loops.pop();
        }

        forStatement(stmt) {
            this.loop('for', (label, n) => {
                const from = '$f' + n, to = '$t' + n, step = '$s' + n;
                // The bounds and the step are evaluated once, before the loop.
                const stepValue = stmt.step ? '$.num(' + this.expr(stmt.step) + ')' : '1';
                this.emit('var ' + from + ' = $.num(' + this.expr(stmt.from) + '), ' +
                          to + ' = $.num(' + this.expr(stmt.to) + '), ' + step + ' = ' + stepValue + ';');
                const counter = this.readName(stmt.counter);
                const start = this.store(stmt.counter, from);
                const test = '$.forGo(' + counter + ', ' + to + ', ' + step + ')';
                const advance = this.store(stmt.counter, '$.add(' + counter + ', ' + step + ')');
                this.emit(label + ': for (' + start + '; ' + test + '; ' + advance + ') {');
                this.nested(stmt.body);
                this.emit('}');
            });
        }

        forEachStatement(stmt) {
            this.loop('for', (label, n) => {
                const items = '$e' + n, index = '$i' + n;
                this.emit('var ' + items + ' = $.each(' + this.expr(stmt.collection) + ');');
                const header = 'var ' + index + ' = 0; ' + index + ' < ' + items + '.length; ' +
                               index + '++';
                this.emit(label + ': for (' + header + ') {');
                this.indent++;
                this.emit(this.store(stmt.counter, items + '[' + index + ']') + ';');
                this.block(stmt.body);
                this.indent--;
                this.emit('}');
            });
        }

        whileStatement(stmt) {
            this.loop('while', (label) => {
                this.emit(label + ': while (' + this.truth(stmt.cond) + ') {');
                this.nested(stmt.body);
                this.emit('}');
            });
        }

        doStatement(stmt) {
            this.loop('do', (label) => {
                const test = stmt.test;
                const cond = test ? (test.until ? '!' : '') + this.truth(test.cond) : '';
                if (!test) this.emit(label + ': for (;;) {');
                else if (!test.after) this.emit(label + ': while (' + cond + ') {');
                else this.emit(label + ': do {');
                this.nested(stmt.body);
                this.emit(test && test.after ? '} while (' + cond + ');' : '}');
            });
        }

        exitStatement(stmt) {
            if (stmt.what === 'for' || stmt.what === 'do') {
                for (let i = this.loops.length - 1; i >= 0; i--) {
                    if (this.loops[i].kind === stmt.what) {
                        this.emit('break ' + this.loops[i].label + ';');
                        return;
                    }
                }
                const display = stmt.what === 'for' ? 'For' : 'Do';
                fail(stmt.line, "'Exit " + display + "' outside of a '" + display + "' loop");
            }
            const proc = this.scope.proc;
            if (!proc || proc.procKind !== stmt.what) {
                const display = stmt.what === 'sub' ? 'Sub' : 'Function';
                fail(stmt.line, "'Exit " + display + "' outside of a '" + display + "'");
            }
            this.emit(stmt.what === 'function' ? 'return $r;' : 'return;');
        }
    }

    function mayBeArray(e) {
        if (e.kind === 'paren') return mayBeArray(e.expr);
        return e.kind === 'name' || e.kind === 'member' || e.kind === 'apply';
    }

    function isLiteral(e) {
        if (e.kind === 'paren') return isLiteral(e.expr);
        if (e.kind === 'unary' && (e.op === '-' || e.op === '+')) return isLiteral(e.expr);
        return e.kind === 'num' || e.kind === 'str';
    }

    // Each name's spelling in the generated code: procedures as defined, everything else as it
    // first appears in the script. The run-time keeps the first spelling it ever saw.
    function spellings(program, tokens) {
        const spelling = new Map();
        for (let i = 0; i < tokens.length; i++) {
            const tok = tokens[i];
            const afterDot = i > 0 && tokens[i - 1].type === 'op' && tokens[i - 1].value === '.';
            if (tok.type === 'word' && !afterDot && !spelling.has(tok.value)) {
                spelling.set(tok.value, tok.text);
            }
        }
        for (const stmt of program) if (stmt.kind === 'proc') spelling.set(stmt.lower, stmt.name);
        return spelling;
    }


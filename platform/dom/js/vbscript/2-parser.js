// The VBScript translator, part 2 of 5 (joined in name order): the parser, from tokens to a tree.
    // ------------------------------------------------------------------ parser

    // AST, expressions: num {value}, str {value}, lit {value: true|false|null|undefined},
    // paren {expr}, name {name, lower}, member {object, name}, apply {fn, args, parenAt},
    // unary {op, expr}, binary {op, left, right}.
    // Statements: dim {vars: [{name, lower, bounds}]}, const {items: [{name, lower, value}]},
    // assign {set, target, value}, call {fn, args}, if {branches: [{cond, body}], otherwise},
    // for {counter, from, to, step, body}, foreach {counter, collection, body},
    // while {cond, body}, do {test: {until, cond, after}|null, body}, exit {what},
    // proc {kind, name, lower, params: [{name, lower}], body}, nop.
    // Every node has a line.
    class Parser {
        constructor(tokens) {
            this.tokens = tokens;
            this.pos = 0;
            this.inlineIf = 0;   // depth of single-line Ifs being parsed
            this.blockDepth = 0; // > 0 inside any block
            this.proc = null;    // the procedure being parsed
        }

        peek(ahead = 0) {
            return this.tokens[Math.min(this.pos + ahead, this.tokens.length - 1)];
        }

        next() {
            const tok = this.peek();
            if (this.pos < this.tokens.length - 1) this.pos++;
            return tok;
        }

        isWord(word, ahead = 0) {
            const tok = this.peek(ahead);
            return tok.type === 'word' && tok.value === word;
        }

        isOp(op) {
            const tok = this.peek();
            return tok.type === 'op' && tok.value === op;
        }

        acceptWord(word) {
            if (!this.isWord(word)) return false;
            this.next();
            return true;
        }

        acceptOp(op) {
            if (!this.isOp(op)) return false;
            this.next();
            return true;
        }

        expectWord(word, display) {
            if (!this.acceptWord(word)) fail(this.peek().line, "expected '" + display + "'");
        }

        expectOp(op) {
            if (!this.acceptOp(op)) fail(this.peek().line, "expected '" + op + "'");
        }

        identifier() {
            const tok = this.peek();
            if (tok.type !== 'word') fail(tok.line, 'expected a name but found ' + describe(tok));
            if (RESERVED.has(tok.value)) {
                fail(tok.line, "'" + tok.text + "' is a reserved word and cannot be used as a name");
            }
            this.next();
            return tok;
        }

        // True where a statement may end: a line end, ':', the script end, or the 'Else' of the
        // single-line If being parsed.
        atStatementEnd() {
            const tok = this.peek();
            return tok.type === 'nl' || tok.type === 'colon' || tok.type === 'eof' ||
                (this.inlineIf > 0 && tok.type === 'word' && tok.value === 'else');
        }

        requireStatementEnd() {
            if (!this.atStatementEnd()) {
                fail(this.peek().line, 'expected end of statement but found ' + describe(this.peek()));
            }
        }

        // A block header (For, Do, Sub ...) must end its line or be followed by ':'.
        requireHeaderEnd() {
            const tok = this.peek();
            if (tok.type !== 'nl' && tok.type !== 'colon' && tok.type !== 'eof') {
                fail(tok.line, 'expected end of statement but found ' + describe(tok));
            }
        }

        parseProgram() {
            const body = this.parseBlock();
            const tok = this.peek();
            if (tok.type !== 'eof') strayCloser(this, tok);
            return body;
        }

        // Statements up to the script end or a block-closing word, which is left unread.
        parseBlock() {
            const body = [];
            for (;;) {
                while (this.peek().type === 'nl' || this.peek().type === 'colon') this.next();
                const tok = this.peek();
                if (tok.type === 'eof' || (tok.type === 'word' && CLOSERS.has(tok.value))) break;
                body.push(this.parseStatement());
                this.requireStatementEnd();
            }
            return body;
        }

        parseNestedBlock() {
            this.blockDepth++;
            const body = this.parseBlock();
            this.blockDepth--;
            return body;
        }

        parseStatement() {
            const tok = this.peek();
            if (tok.type !== 'word') fail(tok.line, 'expected a statement but found ' + describe(tok));
            switch (tok.value) {
                case 'dim': return this.parseDim();
                case 'const': return this.parseConst();
                case 'set': this.next(); return this.parseSimple(tok.line, 'set');
                case 'let': this.next(); return this.parseSimple(tok.line, 'let');
                case 'call': return this.parseCall();
                case 'if': return this.parseIf();
                case 'for': return this.parseFor();
                case 'while': return this.parseWhile();
                case 'do': return this.parseDo();
                case 'exit': return this.parseExit();
                case 'sub':
                case 'function': return this.parseProc();
                case 'option': return this.parseOption();
                case 'on':
                    if (this.isWord('error', 1)) fail(tok.line, "'On Error' is not supported");
                    break;
                default:
                    break;
            }
            if (RESERVED.has(tok.value)) {
                const known = ['true', 'false', 'nothing', 'null', 'empty', 'not', 'and', 'or',
                               'xor', 'mod', 'is', 'then', 'to', 'in', 'each', 'until', 'byval'];
                if (known.includes(tok.value)) {
                    fail(tok.line, "expected a statement but found '" + tok.text + "'");
                }
                fail(tok.line, "'" + tok.text + "' is not supported");
            }
            return this.parseSimple(tok.line, null);
        }

        // Assignment or call statement, starting at a name.
        parseSimple(line, keyword) {
            const target = this.parseChain(this.identifier());
            if (this.acceptOp('=')) {
                return { kind: 'assign', line, set: keyword === 'set', target, value: this.parseExpr() };
            }
            if (keyword) fail(this.peek().line, "expected '='");
            if (this.atStatementEnd()) {
                if (target.kind === 'apply') {
                    if (target.args.length > 1) {
                        fail(line, 'cannot use parentheses when calling a Sub with several arguments');
                    }
                    return { kind: 'call', line, fn: target.fn, args: target.args };
                }
                return { kind: 'call', line, fn: target, args: [] };
            }
            // Arguments without parentheses. "Foo (1), 2" first read "(1)" as Foo's argument
            // list; it is the first argument, so read again from that parenthesis.
            let fn = target;
            if (target.kind === 'apply') {
                fn = target.fn;
                this.pos = target.parenAt;
            }
            const args = [this.parseExpr()];
            while (this.acceptOp(',')) args.push(this.parseExpr());
            return { kind: 'call', line, fn, args };
        }

        parseCall() {
            const line = this.next().line;
            const target = this.parseChain(this.identifier());
            if (target.kind === 'apply') return { kind: 'call', line, fn: target.fn, args: target.args };
            return { kind: 'call', line, fn: target, args: [] };
        }

        // A name followed by any number of ".member" and "(arguments)".
        parseChain(nameTok) {
            let node = { kind: 'name', line: nameTok.line, name: nameTok.text, lower: nameTok.value };
            for (;;) {
                if (this.isOp('.')) {
                    this.next();
                    const tok = this.next();
                    if (tok.type !== 'word') fail(tok.line, 'expected a member name after "."');
                    node = { kind: 'member', line: tok.line, object: node, name: tok.text };
                } else if (this.isOp('(')) {
                    const parenAt = this.pos;
                    const line = this.next().line;
                    const args = [];
                    if (!this.isOp(')')) {
                        do {
                            args.push(this.parseExpr());
                        } while (this.acceptOp(','));
                    }
                    this.expectOp(')');
                    node = { kind: 'apply', line, fn: node, args, parenAt };
                } else {
                    return node;
                }
            }
        }

        parseDim() {
            const line = this.next().line;
            const vars = [];
            do {
                const tok = this.identifier();
                let bounds = null;
                if (this.acceptOp('(')) {
                    if (this.isOp(')')) fail(tok.line, 'dynamic arrays (ReDim) are not supported');
                    bounds = [];
                    do {
                        const b = this.peek();
                        if (b.type !== 'num' || !Number.isInteger(b.value) || b.value < 0) {
                            fail(b.line, 'array bounds must be whole numbers');
                        }
                        this.next();
                        bounds.push(b.value);
                    } while (this.acceptOp(','));
                    this.expectOp(')');
                }
                vars.push({ name: tok.text, lower: tok.value, line: tok.line, bounds });
            } while (this.acceptOp(','));
            return { kind: 'dim', line, vars };
        }

        parseConst() {
            const line = this.next().line;
            const items = [];
            do {
                const tok = this.identifier();
                this.expectOp('=');
                const value = this.parseExpr();
                if (!isConstantExpr(value)) fail(tok.line, 'a constant needs a literal value');
                items.push({ name: tok.text, lower: tok.value, line: tok.line, value });
            } while (this.acceptOp(','));
            return { kind: 'const', line, items };
        }

        parseOption() {
            const line = this.next().line;
            if (!this.acceptWord('explicit')) fail(line, "expected 'Explicit'");
            return { kind: 'nop', line };
        }

        forbidInline(tok) {
            if (this.inlineIf > 0) fail(tok.line, "'" + tok.text + "' cannot be used in a single-line If");
        }

        parseIf() {
            const ifTok = this.next();
            const line = ifTok.line;
            const cond = this.parseExpr();
            this.expectWord('then', 'Then');
            const after = this.peek();
            if (after.type === 'nl' || after.type === 'eof') {
                this.forbidInline(ifTok);
                const branches = [{ cond, body: this.parseNestedBlock() }];
                let otherwise = null;
                for (;;) {
                    if (this.isWord('elseif') && otherwise === null) {
                        this.next();
                        const c = this.parseExpr();
                        this.expectWord('then', 'Then');
                        branches.push({ cond: c, body: this.parseNestedBlock() });
                    } else if (this.isWord('else') && otherwise === null) {
                        this.next();
                        otherwise = this.parseNestedBlock();
                    } else if (this.isWord('end') && this.isWord('if', 1)) {
                        this.next();
                        this.next();
                        return { kind: 'if', line, branches, otherwise };
                    } else {
                        fail(line, "'If' without 'End If'");
                    }
                }
            }
            // Single-line form: If c Then a : b Else d : e
            this.inlineIf++;
            const body = this.parseInline();
            let otherwise = null;
            if (this.acceptWord('else')) otherwise = this.parseInline();
            this.inlineIf--;
            return { kind: 'if', line, branches: [{ cond, body }], otherwise };
        }

        // Statements of a single-line If, up to its Else or the line end.
        parseInline() {
            const body = [];
            for (;;) {
                const tok = this.peek();
                if (tok.type === 'nl' || tok.type === 'eof' || this.isWord('else')) return body;
                if (tok.type === 'colon') {
                    this.next();
                    continue;
                }
                body.push(this.parseStatement());
                this.requireStatementEnd();
            }
        }

        parseFor() {
            const forTok = this.next();
            this.forbidInline(forTok);
            const line = forTok.line;
            if (this.acceptWord('each')) {
                const counter = this.identifier();
                this.expectWord('in', 'In');
                const collection = this.parseExpr();
                this.requireHeaderEnd();
                const body = this.parseNestedBlock();
                if (!this.acceptWord('next')) fail(line, "'For Each' without 'Next'");
                return { kind: 'foreach', line, counter: nameNode(counter), collection, body };
            }
            const counter = this.identifier();
            this.expectOp('=');
            const from = this.parseExpr();
            this.expectWord('to', 'To');
            const to = this.parseExpr();
            let step = null;
            if (this.acceptWord('step')) step = this.parseExpr();
            this.requireHeaderEnd();
            const body = this.parseNestedBlock();
            if (!this.acceptWord('next')) fail(line, "'For' without 'Next'");
            return { kind: 'for', line, counter: nameNode(counter), from, to, step, body };
        }

        parseWhile() {
            const tok = this.next();
            this.forbidInline(tok);
            const cond = this.parseExpr();
            this.requireHeaderEnd();
            const body = this.parseNestedBlock();
            if (!this.acceptWord('wend')) fail(tok.line, "'While' without 'Wend'");
            return { kind: 'while', line: tok.line, cond, body };
        }

        parseDo() {
            const tok = this.next();
            this.forbidInline(tok);
            let test = null;
            if (this.isWord('while') || this.isWord('until')) {
                const until = this.next().value === 'until';
                test = { until, cond: this.parseExpr(), after: false };
            }
            this.requireHeaderEnd();
            const body = this.parseNestedBlock();
            if (!this.acceptWord('loop')) fail(tok.line, "'Do' without 'Loop'");
            if (this.isWord('while') || this.isWord('until')) {
                const loopTok = this.next();
                if (test) fail(loopTok.line, "a 'Do' loop cannot test both at 'Do' and at 'Loop'");
                test = { until: loopTok.value === 'until', cond: this.parseExpr(), after: true };
            }
            return { kind: 'do', line: tok.line, test, body };
        }

        parseExit() {
            const line = this.next().line;
            const tok = this.next();
            const what = tok.type === 'word' ? tok.value : '';
            if (!['for', 'do', 'sub', 'function'].includes(what)) {
                fail(line, "'Exit " + tok.text + "' is not supported");
            }
            return { kind: 'exit', line, what };
        }

        parseProc() {
            const tok = this.next();
            const kind = tok.value;
            const display = kind === 'sub' ? 'Sub' : 'Function';
            if (this.blockDepth > 0 || this.inlineIf > 0 || this.proc) {
                fail(tok.line, "'" + tok.text + "' must be at the top level of the script");
            }
            const nameTok = this.identifier();
            const params = [];
            if (this.acceptOp('(')) {
                if (!this.isOp(')')) {
                    do {
                        if (this.isWord('byref')) {
                            fail(this.peek().line, 'ByRef parameters are not supported');
                        }
                        this.acceptWord('byval');
                        const p = this.identifier();
                        if (this.acceptOp('(')) this.expectOp(')');
                        params.push({ name: p.text, lower: p.value, line: p.line });
                    } while (this.acceptOp(','));
                }
                this.expectOp(')');
            }
            this.requireHeaderEnd();
            const proc = { kind: 'proc', line: tok.line, procKind: kind, name: nameTok.text,
                           lower: nameTok.value, params, body: null };
            this.proc = proc;
            proc.body = this.parseNestedBlock();
            this.proc = null;
            if (!(this.isWord('end') && this.isWord(kind, 1))) {
                fail(tok.line, "'" + display + "' without 'End " + display + "'");
            }
            this.next();
            this.next();
            return proc;
        }

        // ---------------------------------------------------------- expressions

        parseExpr() {
            const expr = this.parseLevel(0);
            if (this.isWord('eqv') || this.isWord('imp')) {
                fail(this.peek().line, "'" + this.peek().text + "' is not supported");
            }
            return expr;
        }

        matchesOperator(ops) {
            const tok = this.peek();
            if (tok.type === 'op' || tok.type === 'word') return ops.includes(tok.value) ? tok.value : null;
            return null;
        }

        parseLevel(index) {
            const level = LEVELS[index];
            if (level === 'not') {
                if (this.isWord('not')) {
                    const line = this.next().line;
                    return { kind: 'unary', line, op: 'not', expr: this.parseLevel(index) };
                }
                return this.parseLevel(index + 1);
            }
            if (level === 'unary') {
                if (this.isOp('-') || this.isOp('+')) {
                    const tok = this.next();
                    return { kind: 'unary', line: tok.line, op: tok.value, expr: this.parseLevel(index) };
                }
                return this.parseLevel(index + 1);
            }
            const last = index === LEVELS.length - 1;
            let left = last ? this.parsePrimary() : this.parseLevel(index + 1);
            for (let op = this.matchesOperator(level); op; op = this.matchesOperator(level)) {
                const line = this.next().line;
                const right = last ? this.parsePowerOperand() : this.parseLevel(index + 1);
                left = { kind: 'binary', line, op, left, right };
            }
            return left;
        }

        parsePowerOperand() {
            if (this.isOp('-') || this.isOp('+')) {
                const tok = this.next();
                return { kind: 'unary', line: tok.line, op: tok.value, expr: this.parsePowerOperand() };
            }
            return this.parsePrimary();
        }

        parsePrimary() {
            const tok = this.peek();
            switch (tok.type) {
                case 'num':
                    this.next();
                    return { kind: 'num', line: tok.line, value: tok.value };
                case 'str':
                    this.next();
                    return { kind: 'str', line: tok.line, value: tok.value };
                case 'op':
                    if (tok.value === '(') {
                        this.next();
                        const expr = this.parseExpr();
                        this.expectOp(')');
                        return { kind: 'paren', line: tok.line, expr };
                    }
                    if (tok.value === '.') fail(tok.line, "'With' blocks are not supported");
                    break;
                case 'word': {
                    const literals = {
                        true: true, false: false, nothing: null, null: null, empty: undefined,
                    };
                    if (Object.prototype.hasOwnProperty.call(literals, tok.value)) {
                        this.next();
                        return { kind: 'lit', line: tok.line, value: literals[tok.value] };
                    }
                    if (tok.value === 'new' || tok.value === 'me') {
                        fail(tok.line, "'" + tok.text + "' is not supported");
                    }
                    if (RESERVED.has(tok.value)) break;
                    return this.parseChain(this.identifier());
                }
                default:
                    break;
            }
            fail(tok.line, 'expected an expression but found ' + describe(tok));
            return null;
        }
    }

    function describe(tok) {
        if (tok.type === 'nl' || tok.type === 'eof') return tok.text;
        return "'" + tok.text + "'";
    }

    function nameNode(tok) {
        return { kind: 'name', line: tok.line, name: tok.text, lower: tok.value };
    }

    function isConstantExpr(e) {
        if (e.kind === 'num' || e.kind === 'str' || e.kind === 'lit') return true;
        if (e.kind === 'paren') return isConstantExpr(e.expr);
        return e.kind === 'unary' && (e.op === '-' || e.op === '+') && isConstantExpr(e.expr);
    }

    function strayCloser(parser, tok) {
        const word = tok.value;
        if (word === 'end') {
            const what = parser.peek(1);
            if (what.type === 'word' && ['if', 'sub', 'function'].includes(what.value)) {
                fail(tok.line, "'End " + what.text + "' without '" + what.text + "'");
            }
            if (what.type === 'word' && ['select', 'class', 'with', 'property'].includes(what.value)) {
                fail(tok.line, "'End " + what.text + "' is not supported");
            }
            fail(tok.line, "'End' is not supported");
        }
        const openers = { next: 'For', loop: 'Do', wend: 'While', else: 'If', elseif: 'If' };
        fail(tok.line, "'" + tok.text + "' without '" + openers[word] + "'");
    }


"""The console process, its requests and answers, references and companion objects."""

from __future__ import annotations

import collections
import inspect
import itertools
import json
import os
import queue
import re
import shutil
import subprocess
import threading
from pathlib import Path
from typing import Any, Callable, Mapping, NamedTuple

from quelvo_console.operations import TABLE

_EOF = object()
# The longest request line the console reads; it answers a longer one with an error.
MAX_LINE_BYTES = 16 << 20
# Reports kept in `dialogs` and `log` each: a page may log without end.
MAX_REPORTS = 1000
# The console of the checkout this client lies in (clients/python/quelvo_console), once built.
_HERE = Path(__file__).resolve().parent
BUILT_CONSOLE: Path | None = (
    _HERE.parents[2] / "build" / "console" / "quelvo-console"
    if _HERE.parent.name == "python" and _HERE.parents[1].name == "clients" else None)


# The console escapes report texts so that each stays on its line (see quelvo-console(1)).
_REPORT_ESCAPE = re.compile(r"\\(\\|n|r|t|u([0-9a-fA-F]{4}))")
_REPORT_CHARACTERS = {"\\": "\\", "n": "\n", "r": "\r", "t": "\t"}


def _unescape_report(text: str) -> str:
    return _REPORT_ESCAPE.sub(
        lambda m: chr(int(m.group(2), 16)) if m.group(2) else _REPORT_CHARACTERS[m.group(1)],
        text)


class QuelvoError(Exception):
    """An error answer of the console (its message), or the console gone."""


class QuelvoTimeout(QuelvoError, TimeoutError):
    """No answer within the request's time-out; the console's late answer is dropped."""


class Dialog(NamedTuple):
    kind: str  # "alert", "confirm" or "prompt"
    text: str


class Ref:
    """A reference to an object of the page (element, document, window, collection, frame, …).

    Its members are attributes: `el.value`, `el.value = "x"`, `el.click()`, `frame.document`,
    looked up by the page without regard to letter case. `get`, `put` and `call` reach members
    whose names are no Python identifiers (or begin with "_"). A reference the console handed
    out is released once Python drops it, with the console's next request.
    """

    __slots__ = ("_name", "_console", "_methods", "__weakref__")

    def __init__(self, name: str | None, console: Console | None = None):
        object.__setattr__(self, "_name", name)
        object.__setattr__(self, "_console", console)
        # Members of this object found to be methods (lowered): called at once from then on.
        # Per object: one name can be a method of one interface and a property of another
        # (document.open(), dialog.open).
        object.__setattr__(self, "_methods", set())

    @classmethod
    def empty(cls) -> Ref:
        return cls(None)

    def get(self, member: str, *args: Any) -> Any:
        """Reads a member; a method member is called with `args`."""
        return self._live().call("get", self, member, *args)

    def put(self, member: str, value: Any) -> bool:
        """Writes a member (or calls a method member with the value); False when refused."""
        return self._live().call("put", self, member, value)

    def call(self, member: str, *args: Any) -> Any:
        """Calls a method member with `args` (or reads a member that is no method)."""
        return self._live().call("call", self, member, *args)

    def __getattr__(self, member: str) -> Any:
        # Python's own probes (copy, pickle, IPython, …) are no page members.
        if member.startswith("_"):
            raise AttributeError(member)
        if member.lower() in self._methods:
            return Method(self, member)
        value = self._live().call("member", self, member)
        if isinstance(value, dict) and set(value) == {"method"}:
            self._methods.add(member.lower())
            return Method(self, member)
        return value

    def __setattr__(self, member: str, value: Any) -> None:
        if member.startswith("_"):
            raise AttributeError(f"{member}: use put() for members beginning with '_'")
        if self.put(member, value) is not True:
            raise AttributeError(f"the page refused to set {member!r}")

    def __delattr__(self, member: str) -> None:
        raise AttributeError("members of page objects cannot be deleted")

    def __del__(self) -> None:
        try:
            if self._console is not None and self._name is not None:
                self._console._dropped(self._name)
        except Exception:  # at interpreter exit, half of everything may be gone
            pass

    # One page object, one console name: a copy is the reference itself.
    def __copy__(self) -> Ref:
        return self

    def __deepcopy__(self, memo: dict) -> Ref:
        return self

    def __bool__(self) -> bool:
        return self._name is not None

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Ref) and other._name == self._name

    def __hash__(self) -> int:
        return hash(self._name)

    def __repr__(self) -> str:
        return f"Ref({self._name!r})"

    def _json(self) -> dict:
        return {"ref": self._name}

    def _live(self) -> Console:
        if self._name is None:
            raise QuelvoError("the empty reference stands for no object")
        if self._console is None:
            raise QuelvoError(f"{self!r} is released or belongs to no console")
        return self._console


class Method:
    """A method member of a page object, called through the console when called here."""

    __slots__ = ("ref", "member")

    def __init__(self, ref: Ref, member: str):
        self.ref = ref
        self.member = member

    def __call__(self, *args: Any) -> Any:
        return self.ref.call(self.member, *args)

    def __repr__(self) -> str:
        return f"<method {self.member} of {self.ref!r}>"


class Companion:
    """A RadioGroup, CheckboxGroup or SelectBox of the console; its methods are its operations."""

    def __init__(self, console: Console, name: str, class_name: str):
        self._console = console
        self.name = name
        self.class_name = class_name
        self._released = False

    def __repr__(self) -> str:
        return f"<{self.class_name} {self.name}>"

    def __del__(self) -> None:
        try:
            if not self._released:
                self._console._dropped(self.name)
        except Exception:  # at interpreter exit, half of everything may be gone
            pass

    def _json(self) -> dict:
        return {"object": self.name}

    def release(self) -> bool:
        return self._console.release(self)


_COMPANION_CLASSES: dict[str, type[Companion]] = {}


def _make_method(operation: str, parameters: tuple[str, ...],
                 prefixed: bool) -> Callable[..., Any]:
    result_kind = parameters[-1] if parameters and parameters[-1] == "ref" else None
    if result_kind:
        parameters = parameters[:-1]
    signature = inspect.Signature(
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_ONLY)] + [
            inspect.Parameter(p.rstrip("?"), inspect.Parameter.POSITIONAL_OR_KEYWORD,
                              default=None if p.endswith("?") else inspect.Parameter.empty,
                              annotation=Any)
            for p in parameters
        ], return_annotation=Ref if result_kind else Any)

    def method(self: Any, *args: Any, **kwargs: Any) -> Any:
        bound = signature.bind(self, *args, **kwargs)
        bound.apply_defaults()
        values = list(bound.arguments.values())[1:]
        # A missing trailing argument and null both mean omitted; send the shorter line.
        while values and values[-1] is None:
            values.pop()
        if prefixed:
            result = self._console.call(f"{self.name}.{operation}", *values)
        else:
            result = self.call(operation, *values)
        if result_kind == "ref" and result is None:
            return Ref.empty()
        return result

    method.__name__ = method.__qualname__ = operation
    method.__signature__ = signature
    method.__doc__ = f"The console operation {operation}({', '.join(parameters)})."
    return method


def _companion_class(class_name: str) -> type[Companion]:
    if class_name not in _COMPANION_CLASSES:
        methods = {op: _make_method(op, params, prefixed=True)
                   for op, params in TABLE.get(class_name, {}).items()}
        _COMPANION_CLASSES[class_name] = type(class_name, (Companion,), methods)
    return _COMPANION_CLASSES[class_name]


def find_console(executable: str | os.PathLike | None = None,
                 environ: Mapping[str, str] | None = None) -> str:
    """The quelvo-console to start: the argument, QUELVO_CONSOLE, the build tree, or PATH."""
    environ = os.environ if environ is None else environ
    if executable:
        return os.fspath(executable)
    if environ.get("QUELVO_CONSOLE"):
        return environ["QUELVO_CONSOLE"]
    if BUILT_CONSOLE is not None and os.access(BUILT_CONSOLE, os.X_OK):
        return str(BUILT_CONSOLE)
    found = shutil.which("quelvo-console", path=environ.get("PATH"))
    if found:
        return found
    raise QuelvoError("quelvo-console not found: give its path, set QUELVO_CONSOLE, "
                      "build the tree or put it on PATH")


class Console:
    """A running quelvo-console. Requests are answered in order; each waits `timeout` seconds.

    `env` holds variables set over the current environment (None as a value removes one).
    Page dialogs land in `dialogs` (Dialog tuples) and page log lines in `log`, as the console
    reports them on its standard error, which may be a moment after the answer; each list keeps
    the newest MAX_REPORTS, and the console cuts a text past 65,536 characters.
    """

    def __init__(self, executable: str | os.PathLike | None = None,
                 env: Mapping[str, str | None] | None = None, timeout: float = 60.0):
        environment = dict(os.environ)
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value
        self.executable = find_console(executable, environment)
        self.timeout = timeout
        self.dialogs: list[Dialog] = []
        self.log: list[str] = []
        self._stderr_tail: collections.deque[str] = collections.deque(maxlen=40)
        self._reported = threading.Condition()
        self._answers: queue.Queue = queue.Queue()
        self._ids = itertools.count(1)
        self._lock = threading.Lock()
        # Names of references and objects Python has dropped; they ride with the next request.
        # Appended from finalizers, which may run anywhere: a deque needs no lock.
        self._released: collections.deque[str] = collections.deque()
        try:
            self._process = subprocess.Popen(
                [self.executable], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, env=environment)
        except OSError as error:
            raise QuelvoError(f"cannot start {self.executable}: {error}") from error
        threading.Thread(target=self._read_answers, daemon=True).start()
        threading.Thread(target=self._read_reports, daemon=True).start()

    # The operations of the table become methods of Console (below the class).

    def call(self, operation: str, *args: Any, timeout: float | None = None) -> Any:
        """Sends one request and gives its result; an error answer raises QuelvoError."""
        with self._lock:
            request_id = next(self._ids)
            request = {"id": request_id, "op": operation, "args": [self._encode(a) for a in args]}
            released = self._take_released()
            if released:
                request["release"] = released
            # NaN and infinities are no JSON: refused here rather than by the console.
            try:
                line = json.dumps(request, ensure_ascii=False, allow_nan=False).encode("utf-8")
            except ValueError:
                self._released.extendleft(reversed(released))
                raise
            if len(line) > MAX_LINE_BYTES:
                self._released.extendleft(reversed(released))
                raise QuelvoError(f"{operation}: request line longer than 16 MiB")
            try:
                self._process.stdin.write(line + b"\n")
                self._process.stdin.flush()
            except (BrokenPipeError, ValueError, OSError):
                raise self._gone() from None
            answer = self._answer(request_id, self.timeout if timeout is None else timeout,
                                  operation)
        if "error" in answer:
            raise QuelvoError(answer["error"])
        return self._decode(answer.get("result"))

    # The waits get their own time on top of the request's time-out.

    def wait(self, ms: int) -> bool:
        """Waits `ms` milliseconds, handling the page's events meanwhile."""
        return self.call("wait", ms, timeout=self._after(ms))

    def waitForLoad(self, ms: int = 30000) -> bool:
        """After an operation that navigates: True once the new page has loaded, False after
        `ms`; False after a grace of at most 500 ms when no navigation began."""
        return self.call("waitForLoad", ms, timeout=self._after(ms))

    def waitFor(self, key: str, mode: int, ms: int = 30000) -> Ref:
        """The element GetElement(key, mode) finds, once it exists; the empty Ref after `ms`."""
        found = self.call("waitFor", key, mode, ms, timeout=self._after(ms))
        return found if found is not None else Ref.empty()

    def screenshot(self, path: str | os.PathLike) -> bool:
        """Writes a PNG of the page at the browser control's size; QuelvoError when the file
        cannot be written."""
        return self.call("screenshot", os.fspath(path))

    def release(self, item: Ref | Companion) -> bool:
        """Releases a reference or companion object now; False when the console knew none."""
        if isinstance(item, Ref):
            object.__setattr__(item, "_console", None)
        elif isinstance(item, Companion):
            item._released = True
        return self.call("release", item)

    def wait_for_dialogs(self, count: int, timeout: float = 10.0) -> list[Dialog]:
        """Waits until at least `count` dialogs have been reported; gives them all."""
        with self._reported:
            self._reported.wait_for(lambda: len(self.dialogs) >= count, timeout)
            return list(self.dialogs)

    def wait_for_log(self, text: str, timeout: float = 10.0) -> bool:
        """Waits until a page log line containing `text` has been reported."""
        with self._reported:
            return self._reported.wait_for(lambda: any(text in line for line in self.log),
                                           timeout)

    def close(self, timeout: float = 15.0) -> int:
        """Quits the console (killing it if it does not end) and gives its exit code."""
        if self._process.poll() is None:
            try:
                self.call("quit", timeout=timeout)
            except QuelvoError:
                pass
            try:
                self._process.stdin.close()
            except OSError:
                pass
            try:
                self._process.wait(timeout)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        return self._process.returncode

    @property
    def returncode(self) -> int | None:
        return self._process.poll()

    def __enter__(self) -> Console:
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def _answer(self, request_id: int, timeout: float, operation: str) -> dict:
        while True:
            try:
                answer = self._answers.get(timeout=timeout)
            except queue.Empty:
                raise QuelvoTimeout(f"{operation}: no answer within {timeout} s") from None
            if answer is _EOF:
                self._answers.put(_EOF)
                raise self._gone()
            # Answers to requests that timed out come late; they are dropped here. A line the
            # console could not read is answered without an id, in its turn.
            if answer.get("id") in (request_id, None):
                return answer

    def _gone(self) -> QuelvoError:
        try:
            code = self._process.wait(5)
        except subprocess.TimeoutExpired:
            code = None
        tail = "\n".join(self._stderr_tail)
        return QuelvoError(f"quelvo-console has ended (exit code {code})" +
                           (f":\n{tail}" if tail else ""))

    def _read_answers(self) -> None:
        for raw in self._process.stdout:
            try:
                answer = json.loads(raw)
            except ValueError:
                continue
            if isinstance(answer, dict):
                self._answers.put(answer)
        self._answers.put(_EOF)

    def _read_reports(self) -> None:
        for raw in self._process.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self._stderr_tail.append(line)
            head, sep, text = line.partition(": ")
            kind = head[5:] if head.startswith("page ") else ""
            if not sep or not kind or " " in kind:
                continue
            text = _unescape_report(text)
            with self._reported:
                reports = self.log if kind == "console" else self.dialogs
                reports.append(text if kind == "console" else Dialog(kind, text))
                if len(reports) > MAX_REPORTS:
                    del reports[0]
                self._reported.notify_all()

    def _after(self, ms: Any) -> float | None:
        return self.timeout + ms / 1000 if isinstance(ms, (int, float)) and ms > 0 else None

    def _dropped(self, name: str) -> None:
        self._released.append(name)

    def _take_released(self) -> list[str]:
        names = []
        while True:
            try:
                names.append(self._released.popleft())
            except IndexError:
                return names

    def _encode(self, value: Any) -> Any:
        if isinstance(value, (Ref, Companion)):
            return value._json()
        if isinstance(value, (list, tuple)):
            return [self._encode(v) for v in value]
        return value

    def _decode(self, value: Any) -> Any:
        if isinstance(value, dict):
            if set(value) == {"ref"}:
                return Ref(value["ref"], self) if value["ref"] is not None else Ref.empty()
            if set(value) == {"object", "class"}:
                return _companion_class(value["class"])(self, value["object"], value["class"])
            return {k: self._decode(v) for k, v in value.items()}
        if isinstance(value, list):
            return [self._decode(v) for v in value]
        return value


for _operation, _parameters in TABLE["Console"].items():
    if not hasattr(Console, _operation):
        setattr(Console, _operation, _make_method(_operation, _parameters, prefixed=False))

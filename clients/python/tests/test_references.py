"""References as Python objects: members as attributes, frames, waits, and release on drop."""

import gc

import pytest

from quelvo_console import Method, QuelvoError, Ref


def bind(console, address):
    assert console.load(address) is True
    assert console.Bind(None, console.browserWindow()) is True


class Recorder:
    """Stands in for the console's input: keeps every line a request writes."""

    def __init__(self, stream):
        self.stream = stream
        self.lines = []

    def write(self, data):
        self.lines.append(data)
        return self.stream.write(data)

    def flush(self):
        self.stream.flush()

    def close(self):
        self.stream.close()


@pytest.fixture
def recorded(console, monkeypatch):
    recorder = Recorder(console._process.stdin)
    monkeypatch.setattr(console._process, "stdin", recorder)
    return recorder.lines


def test_members_are_attributes_and_a_frame_is_worked_through_its_document(console, pages):
    bind(console, pages + "frames.html")
    frame = console.GetFrame("inner", 0)
    doc = frame.document
    assert isinstance(doc, Ref) and doc.title == "inner"
    assert console.Bind(doc, None) is True

    field = doc.getElementById("field")
    assert field.value == "start" and field.MaxLength == 12
    field.value = "从框架 😀"
    assert console.GetFieldValue("field", 0) == "从框架 😀"
    console.GetElement("press", 1).click()
    assert doc.title == "pressed 从框架 😀"
    assert isinstance(field.focus, Method)

    # Names that are no identifiers, or begin with "_", go through get, put and call.
    assert field.put("data-x", "1") is False
    assert field.call("setAttribute", "data-x", "1") is None
    assert field.call("getAttribute", "data-x") == "1"
    assert field.get("getAttribute", "maxlength") == "12"

    # What the page refuses or lacks.
    with pytest.raises(AttributeError, match="refused"):
        field.tagName = "P"
    assert field.noSuchMember is None
    with pytest.raises(AttributeError):
        field._anything
    assert not hasattr(field, "__len__")
    with pytest.raises(QuelvoError, match="belongs to no console"):
        Ref("r1").value
    with pytest.raises(QuelvoError, match="empty reference"):
        console.GetElement("no-such-element", 0).value


def test_attribute_reads_of_methods_and_python_probes_cost_no_extra_line(console, pages, recorded):
    bind(console, pages + "frames.html")
    field = console.GetElement("onward", 0)
    del recorded[:]
    field.focus()  # found a method, then called
    field.focus()  # called at once
    getattr(field, "__array__", None)
    assert len(recorded) == 3 and b'"op": "call"' in recorded[-1]
    # One name, a method of one object and a property of another.
    doc = console.GetWindowDocument(console.FindBrowserWindow(console.browserWindow()))
    assert isinstance(doc.open, Method)
    dialog = doc.createElement("dialog")
    assert dialog.open is False


def test_a_dropped_reference_is_released_with_the_next_request(console, pages, recorded):
    bind(console, pages + "choices.html")
    note = console.GetElement("note", 0)
    name = note._name
    keep = console.GetElement("city", 0)
    del recorded[:]
    del note
    gc.collect()
    assert recorded == []  # no line of its own
    assert console.GetPageText("title") == "choices"
    assert len(recorded) == 1 and f'"release": ["{name}"]'.encode() in recorded[0]
    with pytest.raises(QuelvoError, match="unknown reference"):
        console.GetInnerText(Ref(name))
    assert keep.value == "sh"

    # Released by hand: not released a second time once dropped.
    assert console.release(keep) is True
    del keep
    gc.collect()
    console.GetPageText("title")
    assert b'"release"' not in recorded[-1]


def test_a_script_waits_for_a_load_and_an_element_and_takes_a_picture(console, pages, tmp_path):
    bind(console, pages + "frames.html")
    doc = console.GetFrame("inner", 0).document
    console.Bind(doc)
    late = console.waitFor("late", 0, 10000)
    assert late and late.innerText == "late"
    assert console.waitFor("never", 0, 100) == Ref.empty()

    console.Bind(None, console.browserWindow())
    console.GetElement("onward", 0).click()
    assert console.waitForLoad(10000) is True
    console.Bind(None, console.browserWindow())
    assert console.GetPageText("title") == "next"
    assert console.waitForLoad(10000) is False  # nothing navigated since

    picture = tmp_path / "page.png"
    assert console.screenshot(picture) is True
    assert picture.read_bytes().startswith(b"\x89PNG\r\n\x1a\n")
    with pytest.raises(QuelvoError, match="cannot write"):
        console.screenshot(tmp_path / "no" / "such" / "page.png")

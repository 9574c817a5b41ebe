// A stand-in for `invoke` in unit tests: it records every call and answers
// from a table by name. `fails(text)` makes a name fail with that error text;
// a function answers from the call's arguments (a promise it returns is the
// call's answer, rejected as a failure).
import type { Invoke } from '../src/lib/ipc';

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
}

const FAILURE = Symbol('failure');

export interface Failure {
  [FAILURE]: true;
  text: string;
}

export function fails(text: string): Failure {
  return { [FAILURE]: true, text };
}

function isFailure(answer: unknown): answer is Failure {
  return typeof answer === 'object' && answer !== null && FAILURE in answer;
}

const SHELL_DEFAULTS: Record<string, unknown> = {
  'dialog:ask': true,
  'dialog:message': null,
  'notification:notify': null,
  'appearance:color_scheme': 'light',
  'page:record': null,
  'page:journal': null,
  'page:ready': null,
  'run:stop': null,
  'auto:configure': null,
  'autostart:set': null,
  'autostart:get': false,
  'files:show': null,
};

export function fakeInvoke(answers: Record<string, unknown> = {}) {
  const calls: RecordedCall[] = [];
  const invoke = (async (name: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    calls.push({ name, args });
    const answer = name in answers ? answers[name] : SHELL_DEFAULTS[name];
    if (answer === undefined) throw `Command ${name} not found`;
    if (isFailure(answer)) throw answer.text;
    if (typeof answer === 'function') return (answer as (args: Record<string, unknown>) => unknown)(args);
    return answer;
  }) as Invoke;
  return {
    invoke,
    calls,
    /** The calls other than the shell's facilities. */
    commands: () => calls.filter((call) => !call.name.includes(':')),
    callsOf: (name: string) => calls.filter((call) => call.name === name),
  };
}
